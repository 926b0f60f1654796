// Opening the local databases (SQLite files under the Access names) through
// the real driver, and the log lines of failures.
#include "common/db/mdb_connect.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "common/log/log.h"
#include "common/state/state.h"
#include "platform/files/paths.h"
#include "platform/text/ansi_codepage.h"
#include "platform/text/clock.h"
#include "support/central_tables.h"
#include "support/executable_name.h"
#include "support/odbc_fixture.h"
#include "support/pinned_clock.h"
#include "support/program_folder.h"
#include "support/tds_server.h"
#include "support/temp_dir.h"

namespace varnel {
namespace {

namespace fs = std::filesystem;
namespace db = platform::db;
using testing::SqliteExec;
using testing::SqliteQuery;

// The message logged when no local database file is found; each of the three connect functions
// logs it under its own tag.
const std::string kNoDatabase =
    "Accessデータベースが存在しません。アプリケーションを再インストールしてください。";
// The prefix of every log line for the pinned clock below; the hour is written without zero
// padding.
const std::string kStamp = "2024年3月5日9:07:03() - ";

class MdbConnectTest : public ::testing::Test {
 protected:
  // Recreates the mapped c:/front folder empty, so each test starts with no database file.
  void SetUp() override {
    front_ = platform::MapPath("c:/front");
    fs::remove_all(front_);
    fs::create_directories(front_);
    ResetState();
  }
  void TearDown() override { ResetState(); }
  // A database whose one table tells which file it is.
  void MakeDatabase(const std::string& name) {
    // The file's own name goes into the member-number column, so WhichFile tells which candidate
    // file was opened.
    SqliteExec(front_ / name,
               "CREATE TABLE 管理テーブル (会員番号 TEXT, 会員名 TEXT);"
               "INSERT INTO 管理テーブル VALUES ('" +
                   name + "', NULL);");
  }
  static std::string WhichFile(db::Connection& cn) {
    return cn.Execute("select 会員番号 from 管理テーブル")("会員番号").ToText();
  }
  std::string LogText() const {
    return platform::FromAnsi(testing::ReadFileBytes(program_ / "err.log"));
  }

  fs::path front_;
  testing::ProgramFolder program_;
  testing::ExecutableName exe_name_{"Kelvar"};
  // Pins the clock, so every log stamp equals kStamp.
  testing::PinnedClock clock_{[] { return platform::MakeDateTime(2024, 3, 5, 9, 7, 3); }};
};

TEST_F(MdbConnectTest, OpensTheFileFound) {
  MakeDatabase("Borkel.accdb");
  // MdbConnect returns Variant 0 on success and Variant -1 on failure.
  EXPECT_EQ(MdbConnect(), platform::Variant(0));
  ASSERT_EQ(State().CnMdb.State(), db::adStateOpen);
  EXPECT_EQ(State().CnMdb.CursorLocation(), db::adUseClient);
  EXPECT_EQ(WhichFile(State().CnMdb), "Borkel.accdb");

  // Borkel.accdb is still present, yet MdbConnect2 opens Borkel.mdb on CnMdb2.
  MakeDatabase("Borkel.mdb");
  EXPECT_EQ(MdbConnect2(), platform::Variant(0));
  EXPECT_EQ(WhichFile(State().CnMdb2), "Borkel.mdb");
  EXPECT_FALSE(fs::exists(program_ / "err.log"));
}

TEST_F(MdbConnectTest, NoDatabaseIsLoggedUnderEachTag) {
  EXPECT_EQ(MdbConnect(), platform::Variant(-1));
  EXPECT_EQ(MdbConnect2(), platform::Variant(-1));
  std::unique_ptr<db::Connection> cn;
  // MdbConnect_pwd returns a plain int and gives 0 on failure, but it still leaves cn holding a
  // closed connection.
  EXPECT_EQ(MdbConnect_pwd(cn, platform::Variant(5)), 0);
  ASSERT_NE(cn, nullptr);
  EXPECT_EQ(cn->State(), db::adStateClosed);
  EXPECT_EQ(State().CnMdb.State(), db::adStateClosed);
  // One CRLF-terminated line per failure, in call order, each under the tag of the function that
  // failed.
  EXPECT_EQ(LogText(), kStamp + "Kelvar(MdbConnect):" + kNoDatabase + "\r\n" + kStamp +
                           "Kelvar(MdbConnect2):" + kNoDatabase + "\r\n" + kStamp +
                           "Kelvar(MdbConnect_pwd):" + kNoDatabase + "\r\n");
}

TEST_F(MdbConnectTest, AFileThatIsNoDatabaseFailsClearly) {
  testing::WriteFileBytes(front_ / "Borkel.mdb", "copied by hand, not a database");
  EXPECT_EQ(MdbConnect(), platform::Variant(-1));
  std::string log = LogText();
  EXPECT_NE(log.find("Kelvar(MdbConnect):データベースの形式を認識できません: c:/front/Borkel.mdb"),
            std::string::npos)
      << log;
  EXPECT_EQ(log.find("h2wqpn5m"), std::string::npos);
}

TEST_F(MdbConnectTest, OpeningAnOpenHandleFailsAndLeavesItOpen) {
  MakeDatabase("Borkel.mdb");
  ASSERT_EQ(MdbConnect(), platform::Variant(0));
  // A second open on the already-open CnMdb fails and is logged, while the first connection stays
  // open.
  EXPECT_EQ(MdbConnect(), platform::Variant(-1));
  EXPECT_EQ(State().CnMdb.State(), db::adStateOpen);
  EXPECT_NE(LogText().find("Kelvar(MdbConnect):"), std::string::npos);
}

TEST_F(MdbConnectTest, RewriteDatabaseHasAFixedPath) {
  // MdbConnect3 looks only at rewrite/rewrite.mdb under the front folder, so it fails until that
  // file exists.
  EXPECT_EQ(MdbConnect3(), platform::Variant(-1));
  EXPECT_NE(LogText().find("Kelvar(MdbConnect3):"), std::string::npos);
  fs::create_directories(front_ / "rewrite");
  SqliteExec(front_ / "rewrite" / "rewrite.mdb", "CREATE TABLE r (x TEXT);");
  EXPECT_EQ(MdbConnect3(), platform::Variant(0));
  EXPECT_EQ(State().CnRewrite.Execute("select * from r").RecordCount(), 0);
}

TEST_F(MdbConnectTest, PwdConnectionIsTheCallersAndTrueIsMinusOne) {
  MakeDatabase("Borkel.mdb");
  auto cn = std::make_unique<db::Connection>();
  db::Connection* before = cn.get();
  // Passing a default Variant makes success come back as -1 (true), and cn is replaced by a new
  // connection object.
  EXPECT_EQ(MdbConnect_pwd(cn, platform::Variant()), -1);
  ASSERT_NE(cn, nullptr);
  EXPECT_NE(cn.get(), before);  // a new connection object
  EXPECT_EQ(cn->CursorLocation(), db::adUseClient);
  // The update reaches the file, so the connection the caller receives is writable.
  cn->Execute("update 管理テーブル set 会員名 = 'x'");
  cn->Close();
  EXPECT_EQ(SqliteQuery(front_ / "Borkel.mdb", "select 会員名 from 管理テーブル"),
            (std::vector<std::vector<std::string>>{{"x"}}));
}

// The logger's row goes to whichever catalog CnSql is open on, here the
// stand-in of the central login's catalog.
TEST_F(MdbConnectTest, LogRowReachesTheCatalogCnSqlIsOpenOn) {
  testing::TempDir central;
  // A server that accepts only the NinsyoID login with password pw.
  testing::TdsServer server(central.path(), {"NinsyoID", "pw", false});
  for (const char* catalog : {"認証", "バージョンアップ管理"}) {
    testing::CreateLogTable(server.Catalog(catalog));
  }
  State().CnSql.Open(
      "Provider=SQLOLEDB;Initial Catalog=認証;User ID=NinsyoID;Password=pw;"
      "Network Address=" +
      server.address() + "; Connect Timeout=600 ; Network Library=dbmssocn;");
  State().KaiinNo = "0000987654";
  State().KaiinName = "Dell'Arte 駅前店";

  std::string text = "Kelvar(MdbConnect):it's gone";
  // ErrLogOut rewrites text in place: it adds the stamp in front and doubles the apostrophe.
  ErrLogOut(text, "YES");
  EXPECT_EQ(text, kStamp + "Kelvar(MdbConnect):it''s gone");
  // The stored row keeps the single apostrophe, drops the member number's leading zeros, and
  // writes the date zero-padded but the hour unpadded.
  EXPECT_EQ(
      SqliteQuery(server.Catalog("認証"),
                  "select TEN_CODE, TEN_NAME, LOG_TIME, LOG_MES from ログテーブル"),
      (std::vector<std::vector<std::string>>{{"987654", "Dell'Arte 駅前店", "2024/03/05 9:07:03",
                                              kStamp + "Kelvar(MdbConnect):it's gone"}}));
  // Only the catalog that CnSql was opened on receives the row.
  EXPECT_TRUE(
      SqliteQuery(server.Catalog("バージョンアップ管理"), "select * from ログテーブル").empty());
}

}  // namespace
}  // namespace varnel
