#include "common/db/nendo_get.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>

#include "common/central_fixture.h"
#include "common/state/state.h"
#include "platform/windows/message_pump.h"
#include "support/store_fixture.h"

namespace varnel::testing {
namespace {

// A value of 管理テーブル as SQL: NULL, or a quoted text.
std::string Sql(const char* value) {
  return value ? std::string("'") + value + "'" : std::string("NULL");
}

class NendoGetTest : public CentralTest {
 protected:
  void SetUp() override {
    CentralTest::SetUp();
    SqliteExec(LocalDatabase(),
               "create table 管理テーブル (会員番号 text, 年度 text, 処理日 text, 年度開始日 text,"
               " 年度終了日 text);");
    OpenLocal();
    platform::SetMessagePump([this] { ++pumped_; });
  }
  void Store(const char* year, const char* processing, const char* first, const char* last) {
    SqliteExec(LocalDatabase(), "insert into 管理テーブル values ('0000100001', " + Sql(year) +
                                    ", " + Sql(processing) + ", " + Sql(first) + ", " + Sql(last) +
                                    ");");
  }

  int pumped_ = 0;
  std::string nendo_ = "unchanged";
};

struct NendoCase {
  const char* name;
  const char* year;
  const char* processing;
  const char* first;
  const char* last;
  const char* expected;
};

TEST_F(NendoGetTest, FindsTheYearHoldingTheProcessingDate) {
  const NendoCase cases[] = {
      {"first day", "2023", "2023/04/01", "2023/04/01", "2024/03/31", "2023"},
      {"last day", "2023", "2024/03/31", "2023/04/01", "2024/03/31", "2023"},
      {"stored year kept as written", "H35", "2023/05/01", "2023/04/01", "2024/03/31", "H35"},
      {"a year and a day later", "2023", "2024/04/02", "2023/04/01", "2024/03/31", "2024"},
      {"far forward", "2023", "2030/05/01", "2023/04/01", "2024/03/31", "2030"},
      {"a day before", "2023", "2023/03/31", "2023/04/01", "2024/03/31", "2022"},
      {"far backward", "2023", "2019/12/31", "2023/04/01", "2024/03/31", "2019"},
      {"text after the year number", "2023年度", "2024/04/01", "2023/04/01", "2024/03/31", "2024"},
      // 2021 has no 29 February: the shifted range starts on 28 February.
      {"leap day forward", "2020", "2021/02/28", "2020/02/29", "2021/02/27", "2021"},
      {"leap day backward", "2024", "2023/02/28", "2024/02/29", "2025/02/27", "2023"},
      // A year ending on the last day of February ends on 29 February in
      // leap years, so a leap day belongs to the year before it.
      {"leap day in a March year", "2024", "2024/02/29", "2024/03/01", "2025/02/28", "2023"},
      {"leap day ahead of a March year", "2022", "2024/02/29", "2022/03/01", "2023/02/28", "2023"},
      {"stored leap end into a common year", "2023", "2025/02/28", "2023/03/01", "2024/02/29",
       "2024"},
      // Shifted from 29 February and an end of February, the ranges meet on
      // 29 February: the first that holds it is taken.
      {"leap day four years on", "2020", "2024/02/29", "2020/02/29", "2021/02/28", "2023"},
  };
  for (const NendoCase& c : cases) {
    SCOPED_TRACE(c.name);
    SqliteExec(LocalDatabase(), "delete from 管理テーブル");
    Store(c.year, c.processing, c.first, c.last);
    nendo_ = "unchanged";
    EXPECT_EQ(NendoGet(nendo_), -1);
    EXPECT_EQ(nendo_, c.expected);
  }
  EXPECT_TRUE(LogLines().empty());
}

TEST_F(NendoGetTest, MessagesArePumpedBetweenShifts) {
  Store("2023", "2026/05/01", "2023/04/01", "2024/03/31");
  EXPECT_EQ(NendoGet(nendo_), -1);
  EXPECT_EQ(nendo_, "2026");
  EXPECT_EQ(pumped_, 2);
}

TEST_F(NendoGetTest, MissingValueGivesFalseQuietly) {
  const char* const full[] = {"2023", "2023/05/01", "2023/04/01", "2024/03/31"};
  for (int column = 0; column < 4; ++column) {
    for (const char* missing : {static_cast<const char*>(nullptr), ""}) {
      SCOPED_TRACE(::testing::Message() << "column " << column << (missing ? " empty" : " null"));
      const char* v[4] = {full[0], full[1], full[2], full[3]};
      v[column] = missing;
      SqliteExec(LocalDatabase(), "delete from 管理テーブル");
      Store(v[0], v[1], v[2], v[3]);
      EXPECT_EQ(NendoGet(nendo_), 0);
      EXPECT_EQ(nendo_, "unchanged");
    }
  }
  EXPECT_TRUE(LogLines().empty());
}

TEST_F(NendoGetTest, RangeThatNeverMatchesGivesUpWithOneLine) {
  // A half-year range misses a December date in every year.
  Store("2023", "2023/12/01", "2023/04/01", "2023/09/30");
  EXPECT_EQ(NendoGet(nendo_), 0);
  EXPECT_EQ(nendo_, "unchanged");
  EXPECT_EQ(pumped_, kNendoMaxShifts - 1);
  auto lines = LogLines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("Kelvar(NendoGet):"), std::string::npos);
  EXPECT_NE(lines[0].find("2023/12/01"), std::string::npos) << lines[0];
}

TEST_F(NendoGetTest, ErrorsAreLogged) {
  // No row at all.
  EXPECT_EQ(NendoGet(nendo_), 0);
  // A value that is no date.
  Store("2023", "2025/01/01", "not a date", "2024/03/31");
  EXPECT_EQ(NendoGet(nendo_), 0);
  EXPECT_EQ(nendo_, "unchanged");
  EXPECT_EQ(LogLinesWith("Kelvar(NendoGet):").size(), 2u);
}

// The start-up closes the local database: the lookup opens it for itself
// and closes it again. A database that cannot be opened is MdbConnect's line.
TEST_F(NendoGetTest, ClosedLocalDatabaseIsOpenedForTheLookup) {
  TempDir drives;
  const char* root = std::getenv("VARNEL_DRIVE_ROOT");
  const std::optional<std::string> previous =
      root ? std::optional<std::string>(root) : std::nullopt;
  ::setenv("VARNEL_DRIVE_ROOT", drives.str().c_str(), 1);
  Store("2023", "2024/05/01", "2023/04/01", "2024/03/31");
  State().CnMdb.Close();
  std::filesystem::create_directories(LocalDatabaseFile().parent_path());
  std::filesystem::copy_file(LocalDatabase(), LocalDatabaseFile());

  EXPECT_EQ(NendoGet(nendo_), -1);
  EXPECT_EQ(nendo_, "2024");
  EXPECT_EQ(State().CnMdb.State(), platform::db::adStateClosed);

  std::filesystem::remove(LocalDatabaseFile());
  nendo_ = "unchanged";
  EXPECT_EQ(NendoGet(nendo_), 0);
  EXPECT_EQ(nendo_, "unchanged");
  EXPECT_EQ(LogLinesWith("Kelvar(MdbConnect):").size(), 1u);
  EXPECT_TRUE(LogLinesWith("Kelvar(NendoGet):").empty());
  if (previous) {
    ::setenv("VARNEL_DRIVE_ROOT", previous->c_str(), 1);
  } else {
    ::unsetenv("VARNEL_DRIVE_ROOT");
  }
}

}  // namespace
}  // namespace varnel::testing
