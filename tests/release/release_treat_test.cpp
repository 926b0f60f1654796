// The float release against the in-store server (the SQL Server test double,
// through FreeTDS) and against the local database, with the clock pinned;
// also after the real start-up, whose failures must never send the release
// to the wrong database.
#include "release/release_treat.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "common/startup/init.h"
#include "common/state/state.h"
#include "config/credentials.h"
#include "platform/files/paths.h"
#include "platform/text/clock.h"
#include "release/release_journal.h"
#include "support/err_log.h"
#include "support/executable_name.h"
#include "support/odbc_fixture.h"
#include "support/pinned_clock.h"
#include "support/store_fixture.h"
#include "support/tds_server.h"
#include "support/temp_dir.h"

namespace varnel {
namespace {

using platform::MakeDateTime;
using platform::db::adStateClosed;
using testing::FloatStore;
using Rows = std::vector<std::string>;

const platform::DateTime kToday = MakeDateTime(2024, 5, 1);

const Rows kFloatOthers = {"2024/04/30", "2024/05/02"};
const Rows kFloatAll = {"2024/04/30", "2024/05/01", "2024/05/02"};

// The dispenser rows of these days as the store keeps them (the server's
// last row of a day is at 23:59:59.997).
Rows DispenserRows(const Rows& days, FloatStore store) {
  Rows rows;
  for (const std::string& day : days) {
    for (const std::string& time : testing::DispenserTimes(store)) rows.push_back(day + " " + time);
  }
  return rows;
}

const Rows kServerDispenserOthers =
    DispenserRows({"2024-04-30", "2024-05-02"}, FloatStore::InStoreServer);
const Rows kServerDispenserAll =
    DispenserRows({"2024-04-30", "2024-05-01", "2024-05-02"}, FloatStore::InStoreServer);
const Rows kLocalDispenserOthers = DispenserRows({"2024-04-30", "2024-05-02"}, FloatStore::Local);
const Rows kLocalDispenserAll =
    DispenserRows({"2024-04-30", "2024-05-01", "2024-05-02"}, FloatStore::Local);

class CollectMainTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetState();
    testing::RemoveErrLog(platform::ProgramFolder());
    std::filesystem::remove(ReleaseJournalPath());
    std::filesystem::remove(testing::LocalDatabaseFile());
  }
  void TearDown() override { std::filesystem::remove(CredentialsFile()); }

  // The in-store server with float rows around today in its catalog
  // borkelSQL, typed as the shop's server; returns that catalog's file.
  std::filesystem::path StartServer(const std::string& which = "both",
                                    testing::TdsServerOptions options = {}) {
    server_.reset();
    server_ = std::make_unique<testing::TdsServer>(dir_ / ("server" + std::to_string(++servers_)),
                                                   options);
    auto file = server_->Catalog("borkelSQL");
    testing::CreateFloatTables(file, FloatStore::InStoreServer);
    testing::SeedFloatRows(file, kToday, which, FloatStore::InStoreServer);
    return file;
  }

  // The server, opened as the start-up opens it.
  std::filesystem::path InStore(const std::string& which = "both") {
    auto file = StartServer(which);
    State().SvDb = server_->address();
    State().CnMsde.Open(
        "Provider=SQLOLEDB;Initial Catalog=borkelSQL;User ID=sa;Password=5827;"
        "Network Address=" +
        server_->address() + ";");
    State().CnMsde.SetCursorLocation(platform::db::adUseClient);
    return file;
  }

  std::vector<std::string> Log() { return testing::ErrLogMessages(platform::ProgramFolder()); }

  testing::TempDir dir_;
  std::unique_ptr<testing::TdsServer> server_;
  int servers_ = 0;
  testing::ExecutableName exe_name_{"Kelvar"};
  testing::PinnedClock clock_{[] { return kToday + std::chrono::hours(10); }};
};

TEST_F(CollectMainTest, OnlyTodaysRowsGoInBothTables) {
  auto file = InStore();
  EXPECT_EQ(CollectMain().ToInt32(), 0);
  EXPECT_EQ(testing::RowsLeft(file, "元金管理テーブル"), kFloatOthers);
  EXPECT_EQ(testing::RowsLeft(file, "自動釣銭機テーブル"), kServerDispenserOthers);
  EXPECT_EQ(Log(), Rows{});

  // A second run finds nothing to delete and still succeeds.
  EXPECT_EQ(CollectMain().ToInt32(), 0);
  EXPECT_EQ(testing::RowsLeft(file, "自動釣銭機テーブル"), kServerDispenserOthers);
}

TEST_F(CollectMainTest, RowsOnlyInTheDispenserTable) {
  auto file = InStore("dispenser");
  EXPECT_EQ(CollectMain().ToInt32(), 0);
  EXPECT_EQ(testing::RowsLeft(file, "元金管理テーブル"), Rows{});
  EXPECT_EQ(testing::RowsLeft(file, "自動釣銭機テーブル"), kServerDispenserOthers);
}

TEST_F(CollectMainTest, FailureAfterTheFirstDeleteKeepsItAndLogsTheStatement) {
  auto file = InStore();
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
  auto file = InStore();
  // The first reading is the last second of 1 May; every later one is 2 May.
  int readings = 0;
  platform::SetClock([&readings] {
    return readings++ == 0 ? kToday + std::chrono::seconds(86399) : kToday + std::chrono::days(1);
  });
  EXPECT_EQ(CollectMain().ToInt32(), 0);
  // S1 saw 1 May's row; S2 was built on 2 May and deleted that day's.
  EXPECT_EQ(testing::RowsLeft(file, "元金管理テーブル"), (Rows{"2024/04/30", "2024/05/01"}));
  EXPECT_EQ(testing::RowsLeft(file, "自動釣銭機テーブル"),
            DispenserRows({"2024-04-30", "2024-05-01"}, FloatStore::InStoreServer));
}

TEST_F(CollectMainTest, UnopenedInStoreConnectionFailsAtTheFirstQuery) {
  // 00004 = "SVDB": the start-up names no server and opens nothing.
  State().SvDb = "SVDB";
  State().InStoreChecked = true;
  EXPECT_EQ(CollectMain().ToInt32(), -1);
  auto log = Log();
  ASSERT_EQ(log.size(), 1u) << ::testing::PrintToString(log);
  EXPECT_EQ(log[0].rfind("Kelvar(CollectMain):", 0), 0u) << log[0];
  const std::string s1 = "select 登録日 From 元金管理テーブル where 登録日 = ''2024/05/01''";
  EXPECT_EQ(log[0].substr(log[0].size() - s1.size()), s1);
}

// The start-up, then the release, as the window runs them.
class ReleaseAfterStartUpTest : public CollectMainTest {
 public:
  // The local database of member 12345 with float rows around today, and
  // store variable 00004 as given (an SQL literal; none when empty).
  std::filesystem::path LocalShop(const std::string& member, const std::string& in_store) {
    auto file = testing::LocalDatabaseFile();
    testing::CreateLocalDatabase(file, member);
    testing::CreateFloatTables(file);
    testing::SeedFloatRows(file, kToday);
    if (!in_store.empty()) testing::SetStoreVariable(file, "0000012345", "00004", in_store);
    return file;
  }
  std::string ServerLiteral(const std::string& suffix = "") {
    return "'" + server_->address() + suffix + "'";
  }
  // The lines CollectMain wrote.
  std::vector<std::string> ReleaseLines() {
    std::vector<std::string> lines;
    for (const std::string& line : Log()) {
      if (line.rfind("Kelvar(CollectMain):", 0) == 0) lines.push_back(line);
    }
    return lines;
  }
};

TEST_F(ReleaseAfterStartUpTest, EarlyFailuresDeleteNoRowAnywhere) {
  struct Case {
    const char* what;
    std::function<void(ReleaseAfterStartUpTest&)> arrange;
  } cases[] = {
      {"Null member number",
       [](ReleaseAfterStartUpTest& t) { t.LocalShop("NULL", t.ServerLiteral()); }},
      {"store-variable query fails",
       [](ReleaseAfterStartUpTest& t) {
         t.LocalShop("12345", t.ServerLiteral());
         testing::SqliteExec(testing::LocalDatabaseFile(), "DROP TABLE 変数テーブル;");
       }},
      {"wrong in-store password",
       [](ReleaseAfterStartUpTest& t) {
         t.LocalShop("12345", t.ServerLiteral());
         ASSERT_TRUE(SetCredential(kInStorePassword, "Wrong-Pw-77"));
       }},
      {"address naming another catalog",
       [](ReleaseAfterStartUpTest& t) {
         t.LocalShop("12345", t.ServerLiteral(";Initial Catalog=other"));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    auto server_file = StartServer("both", {"sa", "5827", false});
    c.arrange(*this);

    EXPECT_EQ(Init(), -1);
    EXPECT_EQ(CollectMain().ToInt32(), -1);
    EXPECT_EQ(ReleaseLines().size(), 1u) << ::testing::PrintToString(Log());
    EXPECT_EQ(testing::RowsLeft(testing::LocalDatabaseFile(), "元金管理テーブル"), kFloatAll);
    EXPECT_EQ(testing::RowsLeft(testing::LocalDatabaseFile(), "自動釣銭機テーブル"),
              kLocalDispenserAll);
    EXPECT_EQ(testing::RowsLeft(server_file, "元金管理テーブル"), kFloatAll);
    EXPECT_EQ(testing::RowsLeft(server_file, "自動釣銭機テーブル"), kServerDispenserAll);
    EXPECT_FALSE(std::filesystem::exists(server_->Catalog("other")));
    EXPECT_LE(server_->RefusedLogins(), 1);
    EXPECT_EQ(testing::ReadFileBytes(platform::ProgramFolder() + "/err.log").find("Wrong-Pw-77"),
              std::string::npos);
    TearDown();
  }
}

TEST_F(ReleaseAfterStartUpTest, LocalDatabaseMissingAtStartUpIsNotReleasedLater) {
  StartServer();
  EXPECT_EQ(Init(), -1);
  // The database appears while the window waits: the start-up never saw it.
  auto local = LocalShop("12345", "");
  EXPECT_EQ(CollectMain().ToInt32(), -1);
  EXPECT_EQ(ReleaseLines().size(), 1u);
  EXPECT_EQ(testing::RowsLeft(local, "元金管理テーブル"), kFloatAll);
  EXPECT_EQ(testing::RowsLeft(local, "自動釣銭機テーブル"), kLocalDispenserAll);
}

TEST_F(ReleaseAfterStartUpTest, ShopWithoutInStoreServerReleasesLocally) {
  auto local = LocalShop("12345", "");
  ASSERT_EQ(Init(), 0) << ::testing::PrintToString(Log());
  EXPECT_EQ(CollectMain().ToInt32(), 0);
  EXPECT_EQ(testing::RowsLeft(local, "元金管理テーブル"), kFloatOthers);
  EXPECT_EQ(testing::RowsLeft(local, "自動釣銭機テーブル"), kLocalDispenserOthers);
  EXPECT_EQ(State().CnMdb.State(), adStateClosed);
  EXPECT_EQ(Log(), Rows{});
}

TEST_F(ReleaseAfterStartUpTest, ShopWithInStoreServerReleasesThereOnly) {
  struct Case {
    const char* what;
    std::string password;  // the server's and the shop's
  } cases[] = {
      {"built-in password", "5827"},
      {"password with a semicolon", "ab;cd"},
      {"password naming another catalog", "x;Initial Catalog=other"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    auto server_file = StartServer("both", {"sa", c.password, false});
    testing::CreateFloatTables(server_->Catalog("other"), FloatStore::InStoreServer);
    testing::SeedFloatRows(server_->Catalog("other"), kToday, "both", FloatStore::InStoreServer);
    ASSERT_TRUE(SetCredential(kInStorePassword, c.password));
    auto local = LocalShop("12345", ServerLiteral());

    ASSERT_EQ(Init(), 0) << ::testing::PrintToString(Log());
    EXPECT_EQ(CollectMain().ToInt32(), 0);
    EXPECT_EQ(testing::RowsLeft(server_file, "元金管理テーブル"), kFloatOthers);
    EXPECT_EQ(testing::RowsLeft(server_file, "自動釣銭機テーブル"), kServerDispenserOthers);
    EXPECT_EQ(testing::RowsLeft(server_->Catalog("other"), "元金管理テーブル"), kFloatAll);
    EXPECT_EQ(testing::RowsLeft(local, "元金管理テーブル"), kFloatAll);
    EXPECT_EQ(testing::RowsLeft(local, "自動釣銭機テーブル"), kLocalDispenserAll);
    EXPECT_EQ(Log(), Rows{});
    // S1, S2, S3 and S4, exactly as written and in their order; before each
    // delete, the select of every column that the journal records.
    EXPECT_EQ(server_->Statements(),
              (Rows{"select 登録日 From 元金管理テーブル where 登録日 = '2024/05/01'",
                    "select * From 元金管理テーブル where 登録日 = '2024/05/01'",
                    "Delete From 元金管理テーブル where 登録日 = '2024/05/01'",
                    "select 登録日 From 自動釣銭機テーブル where convert(char(10),登録日,111) = "
                    "'2024/05/01'",
                    "select * From 自動釣銭機テーブル where convert(char(10),登録日,111) = "
                    "'2024/05/01'",
                    "Delete From 自動釣銭機テーブル where convert(char(10),登録日,111) = "
                    "'2024/05/01'"}));
    TearDown();
  }
}

}  // namespace
}  // namespace varnel
