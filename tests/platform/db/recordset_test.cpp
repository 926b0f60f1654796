// Record set snapshots: values kept packed come back as they went in, across
// blocks of rows, and fields are found by name without regard to case.
#include "platform/db/recordset.h"

#include <gtest/gtest.h>

#include <climits>

#include "platform/db/ado_errors.h"
#include "platform/text/clock.h"
#include "support/raised_error.h"

namespace varnel::platform::db {
namespace {

using varnel::testing::ErrorOf;

// Builds a table whose cells cycle through every kind of value, including range extremes, embedded
// NUL bytes and Japanese text, so each one must come back equal after being kept packed across
// blocks.
TEST(RecordsetTest, ValuesOfEveryKindComeBackAcrossBlocks) {
  const std::vector<Variant> kinds = {
      Variant(),
      Variant::Null(),
      Variant(true),
      Variant(false),
      Variant(0),
      Variant(-1),
      Variant(static_cast<long long>(INT64_MIN)),
      Variant(static_cast<long long>(INT64_MAX)),
      Variant(9007199254740993LL),  // no double holds it
      Variant(1.25),
      Variant(-0.1),
      Variant(""),
      Variant(std::string("a\0b", 3)),
      Variant("顧客マスタ"),
      Variant(std::string(300, 'x') + "住所"),
      Variant(MakeDateTime(1899, 12, 30)),  // before the clock's epoch
      Variant(MakeDateTime(2026, 12, 13, 8, 30, 15)),
      Variant(PreciseDateTime(MakeDateTime(2026, 12, 13, 23, 59, 59)) + Ticks(9970000)),
      Variant(PreciseDateTime(MakeDateTime(1753, 1, 1)) + Ticks(1)),
      Variant(Currency::FromRaw(INT64_MIN)),
      Variant(Currency::FromRaw(500000000)),
      Variant(*Decimal::Parse("-79228162514264337593543950335")),
      Variant(*Decimal::Parse("0.0000000000000000000000000001")),
  };
  // Two full blocks plus seven rows, so the walk crosses two block boundaries and ends in a partly
  // filled block; the column names are c0 to c4.
  const std::size_t columns = 5, rows = 2 * PackedRows::kRowsPerBlock + 7;
  std::vector<std::string> names;
  for (std::size_t c = 0; c < columns; ++c)
    names.push_back(std::string(1, 'c').append(std::to_string(c)));
  // Cell (r, c) takes kind (r * 5 + c) mod 23; since 5 and 23 share no factor, every kind lands in
  // every column within 23 rows; for example, row 4, column 3 gives 23 mod 23 = 0, the empty
  // Variant.
  auto expected = [&](std::size_t r, std::size_t c) -> const Variant& {
    return kinds[(r * columns + c) % kinds.size()];
  };
  std::vector<std::vector<Variant>> values(rows);
  for (std::size_t r = 0; r < rows; ++r) {
    for (std::size_t c = 0; c < columns; ++c) values[r].push_back(expected(r, c));
  }

  // The record set is built from the names and row values alone, with no connection behind it.
  Recordset rs(names, values);
  ASSERT_EQ(rs.RecordCount(), static_cast<long>(rows));
  // Walked twice, the second time reading the fields in the other order.
  for (int pass = 0; pass < 2; ++pass) {
    // MoveFirst puts the second pass back on row 0; without it the loop would start at Eof and
    // check nothing.
    rs.MoveFirst();
    std::size_t r = 0;
    for (; !rs.Eof(); rs.MoveNext(), ++r) {
      for (std::size_t i = 0; i < columns; ++i) {
        // On the second pass c runs 4, 3, 2, 1, 0, so a lookup that only worked front to back
        // would fail here.
        const std::size_t c = pass == 0 ? i : columns - 1 - i;
        ASSERT_EQ(rs(names[c]), expected(r, c)) << "row " << r << ", " << names[c];
      }
    }
    // Counting the rows proves Eof came exactly after the last row, neither early nor late.
    EXPECT_EQ(r, rows);
  }
}

// The names include Japanese text, two names that differ only in case, and a name mixing ASCII and
// Japanese with its case changed in the lookup.
TEST(RecordsetTest, FieldsAreFoundByNameWithoutRegardToCase) {
  Recordset rs({"顧客コード", "Name", "NAME", "FAX", "PCe_mailアドレス"},
               {{Variant("C1"), Variant("first"), Variant("second"), Variant::Null(), Variant(1)},
                {Variant("C2"), Variant(""), Variant("x"), Variant("03"), Variant(2)}});
  // Both references are taken before either is checked, so a later lookup must not invalidate an
  // earlier result.
  const Variant& code = rs("顧客コード");
  const Variant& fax = rs("fax");
  EXPECT_EQ(code, Variant("C1"));  // both values of the row held at once
  EXPECT_TRUE(fax.IsNull());
  EXPECT_EQ(rs("name"), Variant("first"));  // the first of two equal names
  // Fields with a name gives the same value as calling the record set directly.
  EXPECT_EQ(rs.Fields("Name"), Variant("first"));
  EXPECT_EQ(rs("pce_MAILアドレス"), Variant(1));
  EXPECT_EQ(ErrorOf([&] { rs("住所"); }).Number(), adErrItemNotFound);
  // A prefix of a name is not a match.
  EXPECT_EQ(ErrorOf([&] { rs("顧客コー"); }).Number(), adErrItemNotFound);

  rs.MoveNext();
  EXPECT_EQ(rs("顧客コード"), Variant("C2"));
  EXPECT_EQ(rs("Fax"), Variant("03"));
  EXPECT_EQ(rs("NAME"), Variant(""));
  rs.MoveNext();
  EXPECT_TRUE(rs.Eof());
  EXPECT_EQ(ErrorOf([&] { rs("FAX"); }).Number(), adErrNoCurrentRecord);
  // At Eof an unknown name still reports item not found, not the missing current record.
  EXPECT_EQ(ErrorOf([&] { rs("無い"); }).Number(), adErrItemNotFound);

  rs.Close();
  EXPECT_EQ(rs.State(), adStateClosed);
  // After Close even a known name is refused, with the closed-object error.
  EXPECT_EQ(ErrorOf([&] { rs("FAX"); }).Number(), adErrObjectClosed);
}

}  // namespace
}  // namespace varnel::platform::db
