// The float release against an SQLite in-store server (through its data
// source) and against the local database, with the clock pinned.
#include "release/release_treat.h"

#include <gtest/gtest.h>

#include "common/state.h"
#include "platform/clock.h"
#include "platform/paths.h"
#include "support/odbc_fixture.h"
#include "support/store_fixture.h"
#include "support/temp_dir.h"

namespace varnel {
namespace {

using platform::MakeDateTime;
using platform::db::adStateClosed;
using Rows = std::vector<std::string>;

const platform::DateTime kToday = MakeDateTime(2024, 5, 1);

const Rows kFloatOthers = {"2024/04/30", "2024/05/02"};
const Rows kDispenserOthers = {"2024-04-30 00:00:00", "2024-04-30 12:00:00", "2024-04-30 23:59:59",
                               "2024-05-02 00:00:00", "2024-05-02 12:00:00", "2024-05-02 23:59:59"};

// Each test names its own data source: the driver manager keeps a name's
// first definition for the life of the process.
class CollectMainTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetState();
    platform::OverrideExeName("Kelvar");
    testing::RemoveErrLog(platform::ProgramFolder());
    platform::SetClock([] { return kToday + std::chrono::hours(10); });
  }
  void TearDown() override {
    platform::ResetClock();
    platform::OverrideExeName("");
  }

  // The in-store server as an SQLite data source, opened as the start-up
  // opens it.
  std::filesystem::path InStore(const std::string& name, const std::string& which = "both") {
    auto file = dir_ / (name + ".sqlite");
    testing::CreateFloatTables(file);
    testing::SeedFloatRows(file, kToday, which);
    odbc_.AddSqliteSource(name, file);
    State().SvDb = name;
    State().CnMsde.Open(
        "Provider=SQLOLEDB;Initial Catalog=borkelSQL;User ID=sa;Password=x;"
        "Network Address=" +
        name + ";");
    State().CnMsde.SetCursorLocation(platform::db::adUseClient);
    return file;
  }

  std::vector<std::string> Log() { return testing::ErrLogMessages(platform::ProgramFolder()); }

  testing::OdbcIni odbc_;
  testing::TempDir dir_;
};

TEST_F(CollectMainTest, OnlyTodaysRowsGoInBothTables) {
  auto file = InStore("RELSV1");
  EXPECT_EQ(CollectMain().ToInt32(), 0);
  EXPECT_EQ(testing::RowsLeft(file, "元金管理テーブル"), kFloatOthers);
  EXPECT_EQ(testing::RowsLeft(file, "自動釣銭機テーブル"), kDispenserOthers);
  EXPECT_EQ(Log(), Rows{});

  // A second run finds nothing to delete and still succeeds.
  EXPECT_EQ(CollectMain().ToInt32(), 0);
  EXPECT_EQ(testing::RowsLeft(file, "自動釣銭機テーブル"), kDispenserOthers);
}

TEST_F(CollectMainTest, RowsOnlyInTheDispenserTable) {
  auto file = InStore("RELSV2", "dispenser");
  EXPECT_EQ(CollectMain().ToInt32(), 0);
  EXPECT_EQ(testing::RowsLeft(file, "元金管理テーブル"), Rows{});
  EXPECT_EQ(testing::RowsLeft(file, "自動釣銭機テーブル"), kDispenserOthers);
}

TEST_F(CollectMainTest, FailureAfterTheFirstDeleteKeepsItAndLogsTheStatement) {
  auto file = InStore("RELSV3");
  testing::SqliteExec(file, "DROP TABLE 自動釣銭機テーブル;");
  EXPECT_EQ(CollectMain().ToInt32(), -1);
  EXPECT_EQ(testing::RowsLeft(file, "元金管理テーブル"), kFloatOthers);
  auto log = Log();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].rfind("Kelvar(CollectMain):", 0), 0u) << log[0];
  // description directly followed by S3 (its quotes doubled by the logger)
  const std::string s3 =
      "select 登録日 From 自動釣銭機テーブル where convert(char(10),登録日,111) = ''2024/05/01''";
  ASSERT_GT(log[0].size(), s3.size() + 20);
  EXPECT_EQ(log[0].substr(log[0].size() - s3.size()), s3);
}

TEST_F(CollectMainTest, RunAcrossMidnightUsesTheNewDayForLaterStatements) {
  auto file = InStore("RELSV4");
  // The first reading is the last second of 1 May; every later one is 2 May.
  int readings = 0;
  platform::SetClock([&readings] {
    return readings++ == 0 ? kToday + std::chrono::seconds(86399) : kToday + std::chrono::days(1);
  });
  EXPECT_EQ(CollectMain().ToInt32(), 0);
  // S1 saw 1 May's row; S2 was built on 2 May and deleted that day's.
  EXPECT_EQ(testing::RowsLeft(file, "元金管理テーブル"), (Rows{"2024/04/30", "2024/05/01"}));
  EXPECT_EQ(testing::RowsLeft(file, "自動釣銭機テーブル"),
            (Rows{"2024-04-30 00:00:00", "2024-04-30 12:00:00", "2024-04-30 23:59:59",
                  "2024-05-01 00:00:00", "2024-05-01 12:00:00", "2024-05-01 23:59:59"}));
}

TEST_F(CollectMainTest, WithoutInStoreServerTheLocalDatabaseIsReleased) {
  auto file = testing::LocalDatabaseFile();
  testing::CreateLocalDatabase(file);
  testing::CreateFloatTables(file);
  testing::SeedFloatRows(file, kToday);
  ASSERT_EQ(State().SvDb, "");

  EXPECT_EQ(CollectMain().ToInt32(), 0);
  EXPECT_EQ(testing::RowsLeft(file, "元金管理テーブル"), kFloatOthers);
  EXPECT_EQ(testing::RowsLeft(file, "自動釣銭機テーブル"), kDispenserOthers);
  EXPECT_EQ(State().CnMdb.State(), adStateClosed);
  EXPECT_EQ(Log(), Rows{});
}

TEST_F(CollectMainTest, UnopenedConnectionFailsAtTheFirstQuery) {
  struct Case {
    const char* what;
    std::string sv_db;
    Rows log_prefixes;
  } cases[] = {
      {"in-store server named SVDB", "SVDB", {"Kelvar(CollectMain):"}},
      {"no local database", "", {"Kelvar(MdbConnect):", "Kelvar(CollectMain):"}},
  };
  const std::string s1 = "select 登録日 From 元金管理テーブル where 登録日 = ''2024/05/01''";
  std::filesystem::remove(testing::LocalDatabaseFile());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ResetState();
    testing::RemoveErrLog(platform::ProgramFolder());
    State().SvDb = c.sv_db;
    EXPECT_EQ(CollectMain().ToInt32(), -1);
    auto log = Log();
    ASSERT_EQ(log.size(), c.log_prefixes.size()) << ::testing::PrintToString(log);
    for (std::size_t i = 0; i < log.size(); ++i) {
      EXPECT_EQ(log[i].rfind(c.log_prefixes[i], 0), 0u) << log[i];
    }
    EXPECT_EQ(log.back().substr(log.back().size() - s1.size()), s1);
  }
}

}  // namespace
}  // namespace varnel
