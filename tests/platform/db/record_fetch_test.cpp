// Query results through the real drivers: every value arrives whole and of
// its kind, whether it fits the bound buffers of a block of rows, is longer
// and read again, or comes value by value; on SQLite and on the SQL Server
// double.
#include <gtest/gtest.h>

#include "platform/db/connection.h"
#include "platform/runtime/error.h"
#include "platform/text/clock.h"
#include "platform/text/regional.h"
#include "support/odbc_fixture.h"
#include "support/tds_server.h"
#include "support/temp_dir.h"

namespace varnel::platform::db {
namespace {

using varnel::testing::SqliteExec;
using varnel::testing::TdsServer;
using varnel::testing::TempDir;

// A value with its kind, for readable comparisons; a date with every digit
// of its fraction of a second.
std::string Shown(const Variant& v) {
  switch (v.type()) {
    case Variant::Type::Empty:
      return "Empty";
    case Variant::Type::Null:
      return "Null";
    case Variant::Type::Boolean:
      return "Boolean " + v.ToText();
    case Variant::Type::Integer:
      return "Integer " + v.ToText();
    case Variant::Type::Double:
      return "Double " + v.ToText();
    case Variant::Type::Date:
      return "Date " + std::get<std::string>(ExactValueOf(v));
    case Variant::Type::Text:
      return "Text '" + v.ToText() + "'";
    case Variant::Type::Currency:
      return "Currency " + v.ToText();
    case Variant::Type::Decimal:
      return "Decimal " + v.ToText();
  }
  return "?";
}

struct Case {
  std::string type;     // as declared in SQLite
  std::string literal;  // as inserted
  Variant expected;
};

// One column per case, a row of the literals and a row of Nulls.
void CreateCaseTable(const std::filesystem::path& file, const std::vector<Case>& cases) {
  std::string create = "CREATE TABLE t (", values = "INSERT INTO t VALUES (",
              nulls = "INSERT INTO t VALUES (";
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const std::string sep = i == 0 ? "" : ", ";
    create += sep + "c" + std::to_string(i) + " " + cases[i].type;
    values += sep + cases[i].literal;
    nulls += sep + "NULL";
  }
  SqliteExec(file, create + ", n INTEGER); " + values + ", 1); " + nulls + ", 2);");
}

void ExpectCaseRows(Connection& cn, const std::vector<Case>& cases) {
  Recordset rs = cn.Execute("select * from t order by n");
  ASSERT_EQ(rs.RecordCount(), 2);
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE("c" + std::to_string(i) + " " + cases[i].type + " " +
                 cases[i].literal.substr(0, 40));
    EXPECT_EQ(Shown(rs("c" + std::to_string(i))), Shown(cases[i].expected));
    EXPECT_EQ(rs("c" + std::to_string(i)), cases[i].expected);
  }
  rs.MoveNext();
  for (std::size_t i = 0; i < cases.size(); ++i) {
    EXPECT_TRUE(rs("c" + std::to_string(i)).IsNull()) << "c" << i;
  }
}

std::string Repeat(const std::string& piece, std::size_t times) {
  std::string s;
  for (std::size_t i = 0; i < times; ++i) s += piece;
  return s;
}

TEST(RecordFetchTest, SqliteValuesKeepTheirKindAndTheirWholeText) {
  TempDir dir;
  const std::string a255 = std::string(255, 'a'), a256 = std::string(256, 'a');
  const std::string address = Repeat("住所", 100);  // 600 bytes: cut inside a character
  const std::string huge = Repeat("東京都千代田区丸の内1-2-3 ", 2000);
  const std::vector<Case> cases = {
      {"INTEGER", "42", Variant(42)},
      {"INTEGER", "-9007199254740993", Variant(-9007199254740993LL)},
      {"INTEGER", "'12a'", Variant("12a")},  // SQLite types loosely
      {"DOUBLE", "1.25", Variant(1.25)},
      {"NUMERIC(19,4)", "12345.6789", Variant(12345.6789)},  // a money column
      {"BIT", "1", Variant(true)},
      {"DATETIME", "'2026-12-13 08:30:15'", Variant(MakeDateTime(2026, 12, 13, 8, 30, 15))},
      {"DATETIME", "'2026/12/13'", Variant(MakeDateTime(2026, 12, 13))},
      {"DATETIME", "'tomorrow'", Variant("tomorrow")},
      {"TEXT", "''", Variant("")},
      {"TEXT", "'テスト店'", Variant("テスト店")},
      {"VARCHAR(5)", "'longer than declared'", Variant("longer than declared")},
      {"TEXT", "'" + a255 + "'", Variant(a255)},
      {"TEXT", "'" + a256 + "'", Variant(a256)},
      {"TEXT", "'" + address + "'", Variant(address)},
      {"TEXT", "'" + huge + "'", Variant(huge)},
      {"BLOB", "x'00ff41'", Variant("X'00FF41'")},
  };
  CreateCaseTable(dir / "cases.sqlite", cases);
  Connection cn;
  cn.Open("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + (dir / "cases.sqlite").string() + ";");
  ExpectCaseRows(cn, cases);

  // Computed columns have no declared type: their values keep the kind SQLite
  // gives them.
  Recordset rs = cn.Execute(
      "select count(*) as n, sum(c0) as s, c0 + 1 as e, 1.5 as x, 2.0 as w, 1e20 as big,"
      " -0.25 as neg, '007' as z, '1.50' as f, 'abc' as y, max(c6) as md, x'01ff' as bl,"
      " NULL as nil from t");
  const std::vector<std::pair<std::string, Variant>> computed = {
      {"n", Variant(2)},
      {"s", Variant(42)},
      {"e", Variant(43)},
      {"x", Variant(1.5)},
      {"w", Variant(2.0)},
      {"big", Variant(1e20)},
      {"neg", Variant(-0.25)},
      {"z", Variant("007")},
      {"f", Variant("1.50")},
      {"y", Variant("abc")},
      {"md", Variant("2026-12-13 08:30:15")},
      {"bl", Variant("X'01FF'")},
      {"nil", Variant::Null()},
  };
  for (const auto& [name, expected] : computed) {
    EXPECT_EQ(Shown(rs(name)), Shown(expected)) << name;
  }
}

TEST(RecordFetchTest, AFailureAmidTheRowsLeavesTheConnectionReady) {
  TempDir dir;
  const std::string days =
      "CREATE TABLE days (n INTEGER, day TEXT);"
      "INSERT INTO days VALUES (1, '2026-12-13'), (2, '2026-12-14'), (3, '2026-12-15'),"
      " (4, '2026-12-16');";
  SqliteExec(dir / "days.sqlite", days);
  TdsServer server(dir.path());
  SqliteExec(server.Catalog("borkelSQL"), days);
  for (const std::string& text :
       {"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + (dir / "days.sqlite").string() + ";",
        "Provider=SQLOLEDB;Initial Catalog=borkelSQL;User ID=sa;Password=5827;Network Address=" +
            server.address() + ";"}) {
    SCOPED_TRACE(text);
    Connection cn;
    cn.Open(text);
    for (int round = 0; round < 2; ++round) {
      // The third row overflows inside the fetch, after two rows came.
      EXPECT_THROW(
          cn.Execute("select n, abs(-9223372036854775807 - (n = 3)) as a from days order by n"),
          Error);
      Recordset rs = cn.Execute("select n, day from days where n >= 2 order by n");
      ASSERT_EQ(rs.RecordCount(), 3);
      EXPECT_EQ(rs("day").ToText(), "2026-12-14");
    }
  }
}

// The double sends a declared column as its SQL Server type (a value beyond
// int needs bigint) and types TEXT and BLOB columns by their values: blobs
// VARBINARY, any other value NVARCHAR(4000), or NVARCHAR(MAX) over 4000
// characters. Columns after one of no bounded width are read value by value.
TEST(RecordFetchTest, ServerValuesKeepTheirKindAndTheirWholeText) {
  TempDir dir;
  TdsServer server(dir.path());
  const std::string full = Repeat("顧", 4000), longer = Repeat("客", 4001);
  const std::vector<Case> cases = {
      {"INTEGER", "42", Variant(42)},
      {"BIGINT", "-9007199254740993", Variant(-9007199254740993LL)},
      {"DOUBLE", "1.25", Variant(1.25)},
      {"TEXT", "''", Variant("")},
      {"TEXT", "'テスト店'", Variant("テスト店")},
      {"TEXT", "'2026-12-13 08:30:15'", Variant("2026-12-13 08:30:15")},
      {"TEXT", "'" + full + "'", Variant(full)},
      {"BLOB", "x'00ff41'", Variant("00ff41")},
      {"TEXT", "'" + longer + "'", Variant(longer)},
      {"TEXT", "'after the long one'", Variant("after the long one")},
      {"INTEGER", "7", Variant(7)},
  };
  CreateCaseTable(server.Catalog("borkelSQL"), cases);
  Connection cn;
  cn.Open("Provider=SQLOLEDB;Initial Catalog=borkelSQL;User ID=sa;Password=5827;Network Address=" +
          server.address() + ";");
  cn.SetCursorLocation(adUseClient);
  ExpectCaseRows(cn, cases);
}

Variant Money(std::int64_t ten_thousandths) { return Variant(Currency::FromRaw(ten_thousandths)); }

Variant Exact(const std::string& digits) { return Variant(*Decimal::Parse(digits)); }

Variant At(int year, unsigned month, unsigned day, int hour, int minute, int second,
           std::int64_t ticks = 0) {
  return Variant(PreciseDateTime(MakeDateTime(year, month, day, hour, minute, second)) +
                 Ticks(ticks));
}

// Every SQL Server type the system's tables use, as the double sends it and
// ADO reads it: money as Currency, decimal and numeric as Decimal (every
// digit, also past the fifteen a double keeps), a date with its fraction of a
// second, char(n) padded. Each value written back through bound parameters,
// as the undo puts rows back, reads back the same, and the dates agree with
// the exact reading the journal keeps.
TEST(RecordFetchTest, ServerTypesReachTheSystemAsAdoReadsThem) {
  struct TypeCase {
    Case c;
    bool round_trip = true;
  };
  const std::vector<TypeCase> cases = {
      {{"tinyint", "255", Variant(255)}},
      {{"smallint", "-32768", Variant(-32768)}},
      {{"int", "-2147483648", Variant(-2147483648LL)}},
      {{"bigint", "9007199254740993", Variant(9007199254740993LL)}},
      {{"bit", "1", Variant(true)}},
      {{"real", "0.1", Variant(0.1)}},
      {{"float", "0.1", Variant(0.1)}},
      {{"smallmoney", "-214748.3648", Money(-2147483648LL)}},
      {{"money", "123456789012.3456", Money(1234567890123456LL)}},
      {{"money", "50000", Money(500000000)}},
      {{"decimal(16,4)", "123456789012.3456", Exact("123456789012.3456")}},
      {{"decimal(19,0)", "9223372036854775807", Exact("9223372036854775807")}},
      {{"numeric(5,0)", "12345", Exact("12345")}},
      // The double keeps a decimal parameter of some places as a double: only
      // a real server takes this one back whole.
      {{"decimal(20,2)", "123456789012345678", Exact("123456789012345678")}, false},
      {{"datetime", "'2026-12-13 00:00:00.000'", At(2026, 12, 13, 0, 0, 0)}},
      {{"datetime", "'2026/12/13 12:00:00.002'", At(2026, 12, 13, 12, 0, 0, 30000)}},
      {{"datetime", "'2026-12-13 12:00:00.007'", At(2026, 12, 13, 12, 0, 0, 70000)}},
      {{"datetime", "'2026-12-13 23:59:59.997'", At(2026, 12, 13, 23, 59, 59, 9970000)}},
      {{"smalldatetime", "'2026-12-13 12:00:29.999'", At(2026, 12, 13, 12, 1, 0)}},
      {{"date", "'2026/12/13'", At(2026, 12, 13, 0, 0, 0)}},
      {{"datetime2(7)", "'2026-12-13T12:00:00.1234567'", At(2026, 12, 13, 12, 0, 0, 1234567)}},
      {{"char(6)", "'千円'", Variant("千円  ")}},  // six bytes of CP932
      {{"varchar(10)", "'千円札'", Variant("千円札")}},
      {{"nchar(4)", "'ab'", Variant("ab  ")}},
      {{"nvarchar(20)", "'釣銭'", Variant("釣銭")}},
      {{"varbinary(8)", "x'00ff'", Variant("00ff")}, false},
      {{"uniqueidentifier", "'6F9619FF-8B86-D011-B42D-00C04FC964FF'",
        Variant("6F9619FF-8B86-D011-B42D-00C04FC964FF")}},
  };
  std::vector<Case> plain;
  for (const TypeCase& t : cases) plain.push_back(t.c);
  TempDir dir;
  TdsServer server(dir.path());
  CreateCaseTable(server.Catalog("borkelSQL"), plain);
  Connection cn;
  cn.Open("Provider=SQLOLEDB;Initial Catalog=borkelSQL;User ID=sa;Password=5827;Network Address=" +
          server.address() + ";");
  cn.SetCursorLocation(adUseClient);
  ExpectCaseRows(cn, plain);

  // Written back as a third row, column by column as the driver describes it.
  std::string names, markers;
  std::vector<std::size_t> written;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    if (!cases[i].round_trip) continue;
    names += "c" + std::to_string(i) + ", ";
    markers += "?, ";
    written.push_back(i);
  }
  const ExactRows described = cn.ExecuteExact("select " + names + "n from t where n = 1");
  ASSERT_EQ(described.rows.size(), 1u);
  std::vector<ExactValue> values;
  {
    Recordset rs = cn.Execute("select * from t where n = 1");
    for (std::size_t i : written) values.push_back(ExactValueOf(rs("c" + std::to_string(i))));
  }
  values.emplace_back(std::int64_t{3});
  ASSERT_EQ(cn.ExecuteBound("insert into t (" + names + "n) values (" + markers + "?)",
                            described.columns, values),
            1);
  Recordset back = cn.Execute("select * from t where n = 3");
  const ExactRows exact = cn.ExecuteExact("select " + names + "n from t where n = 3");
  ASSERT_EQ(back.RecordCount(), 1);
  ASSERT_EQ(exact.rows.size(), 1u);
  for (std::size_t w = 0; w < written.size(); ++w) {
    const TypeCase& t = cases[written[w]];
    const Variant& read = back("c" + std::to_string(written[w]));
    SCOPED_TRACE(t.c.type + " " + t.c.literal);
    EXPECT_EQ(Shown(read), Shown(t.c.expected));
    if (read.type() == Variant::Type::Date) {
      const auto* text = std::get_if<std::string>(&exact.rows[0][w]);
      ASSERT_NE(text, nullptr);
      EXPECT_EQ(ParsePreciseDateText(*text), read.ToPreciseDate()) << *text;
    }
  }
}

// Rows that fill several blocks, each checked against the row it came from.
void ExpectManyRows(Connection& cn, int rows) {
  Recordset rs = cn.Execute("select i, name, note, day from many order by i");
  ASSERT_EQ(rs.RecordCount(), rows);
  int i = 1;
  for (; !rs.Eof(); rs.MoveNext(), ++i) {
    ASSERT_EQ(rs("i").ToInt32(), i);
    if (i % 7 == 0) {
      ASSERT_TRUE(rs("name").IsNull()) << i;
    } else {
      ASSERT_EQ(rs("name").ToText(), "名前" + std::to_string(i));
    }
    ASSERT_EQ(rs("note").ToText().size(), i % 5 == 0 ? 300u : 1u) << i;
    ASSERT_EQ(rs("day").ToText(), "2026-12-13 " + std::to_string(10 + i % 10) + ":00:00") << i;
  }
  EXPECT_EQ(i, rows + 1);
}

std::string ManyRowsTable(int rows) {
  return "CREATE TABLE many (i INTEGER, name TEXT, note TEXT, day TEXT);"
         "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
         std::to_string(rows) +
         ") INSERT INTO many SELECT i, CASE WHEN i % 7 = 0 THEN NULL ELSE '名前' || i END,"
         " CASE WHEN i % 5 = 0 THEN printf('%300s', 'x') ELSE 'y' END,"
         " '2026-12-13 ' || (10 + i % 10) || ':00:00' FROM n;";
}

TEST(RecordFetchTest, ManyRowsCrossBlocksWhole) {
  TempDir dir;
  SqliteExec(dir / "many.sqlite", ManyRowsTable(2600));
  Connection local;
  local.Open("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + (dir / "many.sqlite").string() +
             ";");
  ExpectManyRows(local, 2600);

  TdsServer server(dir.path());
  SqliteExec(server.Catalog("borkelSQL"), ManyRowsTable(1500));
  Connection remote;
  remote.Open(
      "Provider=SQLOLEDB;Initial Catalog=borkelSQL;User ID=sa;Password=5827;"
      "Network Address=" +
      server.address() + ";");
  ExpectManyRows(remote, 1500);
}

}  // namespace
}  // namespace varnel::platform::db
