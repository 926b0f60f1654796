// The in-store step on a real local SQLite database; the in-store server is the
// SQL Server test double reached through FreeTDS, an SQLite data source, or
// FreeTDS pointed at a closed loopback port.
#include "common/db/msde_connect.h"

#include <gtest/gtest.h>

#include "common/startup/startup_progress.h"
#include "common/state/state.h"
#include "config/credentials.h"
#include "platform/db/ado_errors.h"
#include "platform/db/odbc_error.h"
#include "platform/files/paths.h"
#include "support/err_log.h"
#include "support/executable_name.h"
#include "support/loopback_ports.h"
#include "support/odbc_fixture.h"
#include "support/store_fixture.h"
#include "support/tds_server.h"
#include "support/temp_dir.h"

namespace varnel {
namespace {

using platform::db::adStateClosed;
using platform::db::adStateOpen;
using testing::ErrLogMessages;

// Data source names differ from test to test: the driver manager keeps a
// name's first definition for the life of the process.
class MsdeConnectTest : public ::testing::Test {
 protected:
  // Each test starts from reset state and no err.log, so Log() returns only the lines that test
  // writes.
  void SetUp() override {
    ResetState();
    testing::RemoveErrLog(platform::ProgramFolder());
  }
  // Removes the credentials file that SetCredential may have written.
  void TearDown() override { std::filesystem::remove(CredentialsFile()); }

  // A fresh local database holding `member` and the store variables given as
  // (code, SQL literal); CnMdb open on it.
  void Shop(const std::string& member,
            const std::vector<std::pair<std::string, std::string>>& variables = {}) {
    // Resets the state again because several tests call Shop once per case.
    ResetState();
    auto file = testing::LocalDatabaseFile();
    // The member number goes in as an SQL literal, so it is quoted here.
    testing::CreateLocalDatabase(file, "'" + member + "'");
    for (auto& [code, value] : variables) testing::SetStoreVariable(file, member, code, value);
    // CnMdb must be open on the local database before MsdeConnect runs; the Jet path is mapped to
    // the file created above.
    State().CnMdb.Open("Provider=Microsoft.JET.OLEDB.4.0;Data Source=c:/front/Borkel.mdb;");
    State().CnMdb.SetCursorLocation(platform::db::adUseClient);
  }

  std::vector<std::string> Log() { return ErrLogMessages(platform::ProgramFolder()); }

  // Data sources added here are named by the 00004 store variable, as with SHOPSV2 and DEADSV
  // below.
  testing::OdbcIni odbc_;
  testing::TempDir dir_;
  testing::ExecutableName exe_name_{"Kelvar"};
};

TEST_F(MsdeConnectTest, GroupCodeFromMemberNumberThenStoreVariables) {
  // Variable 61005 names WANDEL only when it is exactly '1', and 31001 names TERVIN only when it
  // is exactly 'tervin'; the last cases show case, leading blanks, "01" and Null all giving no
  // group.
  const std::pair<std::string, std::string> tervin{"31001", "'tervin'"}, wandel{"61005", "'1'"};
  struct Case {
    std::string member;
    std::vector<std::pair<std::string, std::string>> variables;
    std::string group;
  } cases[] = {
      // A rule of the table wins: the store variables are not consulted.
      {"0000120001", {tervin, wandel}, "KAVU"},
      {"0000080123", {tervin, wandel}, "PALOS"},
      {"0000117000", {}, "TOMINARE"},
      {"0000125999", {}, "SEBRI"},
      {"0000127000", {}, "VENTOKA"},
      {"0000131000", {}, "DARMO"},
      {"2222222222", {tervin}, "SEBRI"},
      {"3333333333", {}, "VENTOKA"},
      {"0000000000", {}, "PALOS"},
      {"0000300001", {tervin, wandel}, "FILUS"},
      {"0000156000", {}, "VZ"},
      {"120001", {}, "KAVU"},  // padded to ten digits first
      // No rule: store variables decide, 61005 over 31001.
      {"0000500000", {tervin, wandel}, "WANDEL"},
      {"0000500000", {tervin}, "TERVIN"},
      {"0000500000", {wandel}, "WANDEL"},
      {"0000500000", {}, ""},
      {"0000500000", {{"31001", "'TERVIN'"}, {"61005", "NULL"}}, ""},
      {"0000500000", {{"31001", "' tervin'"}, {"61005", "'01'"}}, ""},
  };
  // Each case builds a fresh shop; MsdeConnect returns 0 even when no group is found.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.member + " -> " + c.group);
    Shop(c.member, c.variables);
    EXPECT_EQ(MsdeConnect().ToInt32(), 0);
    EXPECT_EQ(State().GroupCode, c.group);
  }
  EXPECT_TRUE(Log().empty());
}

TEST_F(MsdeConnectTest, FlagsTaxSettingsAndProbe) {
  // Variables 90027 and 90014 set to '1' turn on Hensu90027Flg and CtiFlg respectively.
  Shop("0000012345", {{"90027", "'1'"}, {"90014", "'1'"}});
  ASSERT_EQ(MsdeConnect().ToInt32(), 0);
  const CommonState& s = State();
  EXPECT_EQ(s.Hensu90027Flg, "1");
  EXPECT_EQ(s.CtiFlg, "1");
  // The tax settings come from the local database as CreateLocalDatabase fills it: 10 and 8
  // percent, with the new rate from 2019-10-01.
  EXPECT_EQ(s.NewTaxRate, 10);
  EXPECT_EQ(s.OldTaxRate, 8);
  EXPECT_EQ(s.NewTaxStart, platform::MakeDateTime(2019, 10, 1));
  EXPECT_EQ(s.MarumeKbn, 1);
  EXPECT_EQ(s.HasuKbn, "2");
  // Kanri2Flg is "1" while the Borkel2管理 table exists, and "0" once that table is dropped.
  EXPECT_EQ(s.Kanri2Flg, "1");

  // Flags other than "1" leave the variables as they were; no probe table and
  // a Null fraction kind are no errors.
  Shop("0000012345", {{"90027", "'0'"}, {"90014", "NULL"}});
  // Set in advance to show that a Null 90014 leaves CtiFlg as it was.
  State().CtiFlg = "kept";
  testing::SqliteExec(testing::LocalDatabaseFile(),
                      "DROP TABLE Borkel2管理; UPDATE 管理テーブル SET 端数処理区分 = NULL;");
  ASSERT_EQ(MsdeConnect().ToInt32(), 0);
  // '0' in 90027 leaves Hensu90027Flg at its reset value, the empty text.
  EXPECT_EQ(State().Hensu90027Flg, "");
  EXPECT_EQ(State().CtiFlg, "kept");
  EXPECT_EQ(State().HasuKbn, "");
  EXPECT_EQ(State().Kanri2Flg, "0");
  EXPECT_TRUE(Log().empty());
}

TEST_F(MsdeConnectTest, InStoreAddressDecidesTheConnection) {
  testing::TdsServer server(dir_ / "server");
  // The open case queries 元金管理テーブル in catalog borkelSQL, so the table must exist there.
  testing::SqliteExec(server.Catalog("borkelSQL"),
                      "CREATE TABLE 元金管理テーブル (登録日 char(10));");
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> variables;
    std::string sv_db;
    bool open;
  } cases[] = {
      {"no row", {}, "", false},
      {"empty", {{"00004", "''"}}, "", false},
      {"Null", {{"00004", "NULL"}}, "", false},
      {"SVDB", {{"00004", "'SVDB'"}}, "SVDB", false},
      {"a server", {{"00004", "'" + server.address() + "'"}}, server.address(), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Shop("0000012345", c.variables);
    // Set to a stale value so each case shows SvDb being rewritten from 00004, or cleared when the
    // variable is missing, empty or Null.
    State().SvDb = "stale";
    EXPECT_EQ(MsdeConnect().ToInt32(), 0);
    // 'SVDB' is kept in SvDb but opens no connection, and MsdeConnect still returns 0.
    EXPECT_EQ(State().SvDb, c.sv_db);
    EXPECT_EQ(State().CnMsde.State(), c.open ? adStateOpen : adStateClosed);
    // InStoreChecked is set in every case, including those where nothing was opened.
    EXPECT_TRUE(State().InStoreChecked);
    if (c.open) {
      EXPECT_EQ(State().CnMsde.Execute("select * from 元金管理テーブル").RecordCount(), 0);
    }
  }
  EXPECT_TRUE(Log().empty());
}

TEST_F(MsdeConnectTest, OpenInStoreConnectionIsClosedBeforeReopening) {
  const auto instore = dir_ / "instore.sqlite";
  testing::SqliteExec(instore, "CREATE TABLE t (x);");
  // The in-store address names an ODBC data source whose database is an SQLite file.
  odbc_.AddSqliteSource("SHOPSV2", instore);
  Shop("0000012345", {{"00004", "'SHOPSV2'"}});
  ASSERT_EQ(MsdeConnect().ToInt32(), 0) << ::testing::PrintToString(Log());
  ASSERT_EQ(State().CnMsde.State(), adStateOpen);
  // Reopening CnMdb lets a second MsdeConnect run while CnMsde is still open from the first; it
  // must reopen CnMsde without logging anything.
  State().CnMdb.Close();
  State().CnMdb.Open("Provider=Microsoft.JET.OLEDB.4.0;Data Source=c:/front/Borkel.mdb;");
  EXPECT_EQ(MsdeConnect().ToInt32(), 0);
  EXPECT_EQ(State().CnMsde.State(), adStateOpen);
  EXPECT_EQ(Log(), std::vector<std::string>{});
}

TEST_F(MsdeConnectTest, UnreachableServerIsRetriedTenTimes) {
  // DEADSV points FreeTDS at a loopback port with nothing listening, so every connect attempt
  // fails.
  odbc_.AddFreeTdsSource("DEADSV", "127.0.0.1", testing::ClosedLoopbackPort());
  Shop("0000012345", {{"00004", "'DEADSV'"}});
  // Each attempt is reported before it is made: attempt n meets n - 1 lines.
  std::vector<std::pair<int, std::size_t>> reports;
  // Eleven reports: attempt n comes before its connect, when n - 1 retry lines are logged. So
  // attempt 1 sees 0 lines and attempt 11 sees 10, giving one first try plus ten retries.
  SetStartupProgressHook([&](const StartupProgress& p) {
    EXPECT_EQ(p.step, StartupStep::kInStoreConnect);
    EXPECT_EQ(p.attempts, 11);
    reports.emplace_back(p.attempt, Log().size());
  });
  EXPECT_EQ(MsdeConnect().ToInt32(), -1);
  SetStartupProgressHook(nullptr);
  std::vector<std::pair<int, std::size_t>> expected_reports;
  for (int n = 1; n <= 11; ++n) expected_reports.emplace_back(n, n - 1);
  EXPECT_EQ(reports, expected_reports);

  std::vector<std::string> expected;
  for (int i = 1; i <= 10; ++i) {
    expected.push_back("Kelvar(MsdeConnect):DB接続ﾄﾗｲ " + std::to_string(i) + " 回");
  }
  expected.push_back("Kelvar(MsdeConnect):DB接続ﾄﾗｲ失敗");
  EXPECT_EQ(Log(), expected);
  // SvDb keeps the address even though the connection failed.
  EXPECT_EQ(State().SvDb, "DEADSV");
  EXPECT_EQ(State().CnMsde.State(), adStateClosed);
}

TEST_F(MsdeConnectTest, RefusedLoginIsLoggedOnceWithoutRetry) {
  // The server accepts only sa with 5827, while the stored in-store password differs, so the login
  // is refused.
  testing::TdsServer server(dir_ / "server", {"sa", "5827", false});
  ASSERT_TRUE(SetCredential(kInStorePassword, "Wrong-Pw-77"));
  Shop("0000012345", {{"00004", "'" + server.address() + "'"}});
  EXPECT_EQ(MsdeConnect().ToInt32(), -1);

  // A refused login is not retried: the server counts one refusal and the log holds one line.
  EXPECT_EQ(server.RefusedLogins(), 1);
  auto log = Log();
  ASSERT_EQ(log.size(), 1u) << ::testing::PrintToString(log);
  // the server's reason, the statement built last and the marker
  EXPECT_EQ(log[0].rfind("Kelvar(MsdeConnect):", 0), 0u) << log[0];
  EXPECT_NE(log[0].find("Login failed for user ''sa''."), std::string::npos) << log[0];
  const std::string tail = " AND コード=''00004'' ; 3";
  EXPECT_EQ(log[0].substr(log[0].size() - tail.size()), tail) << log[0];
  // The stored password never reaches err.log.
  EXPECT_EQ(testing::ReadFileBytes(platform::ProgramFolder() + "/err.log").find("Wrong-Pw-77"),
            std::string::npos);
  EXPECT_EQ(State().SvDb, server.address());
  EXPECT_EQ(State().CnMsde.State(), adStateClosed);
}

TEST_F(MsdeConnectTest, HostileValuesStayInsideTheirAttributes) {
  testing::TempDir dir;
  struct Case {
    const char* what;
    std::string password;  // the server's and the shop's
    std::string address_suffix;
    bool opens;
  } cases[] = {
      {"password with a semicolon", "ab;cd", "", true},
      {"password naming another catalog", "x;Initial Catalog=other", "", true},
      {"address naming another catalog", "5827", ";Initial Catalog=other", false},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new server per case, each in its own folder, accepting sa with the case's password.
    testing::TdsServer server(dir / std::to_string(++n), {"sa", c.password, false});
    testing::SqliteExec(server.Catalog("borkelSQL"),
                        "CREATE TABLE 元金管理テーブル (登録日 char(10));");
    // The shop's in-store password is stored under kInStorePassword in the credentials file.
    ASSERT_TRUE(SetCredential(kInStorePassword, c.password));
    Shop("0000012345", {{"00004", "'" + server.address() + c.address_suffix + "'"}});
    // Cleared after Shop, so only MsdeConnect's own lines are counted.
    testing::RemoveErrLog(platform::ProgramFolder());

    EXPECT_EQ(MsdeConnect().ToInt32(), c.opens ? 0 : -1);
    EXPECT_EQ(server.RefusedLogins(), 0);
    // A catalog named other may not be created or reached, whether that text arrives through the
    // password or the address.
    EXPECT_FALSE(std::filesystem::exists(server.Catalog("other")));
    if (c.opens) {
      EXPECT_EQ(Log(), std::vector<std::string>{});
      auto rs = State().CnMsde.Execute("select db_name() as 名前");
      // db_name() shows the connection landed on borkelSQL despite the injected text.
      EXPECT_EQ(rs("名前").ToText(), "borkelSQL");
    } else {
      // A malformed address is no lost connection: one line, no retry.
      auto log = Log();
      ASSERT_EQ(log.size(), 1u) << ::testing::PrintToString(log);
      EXPECT_EQ(log[0].find("DB接続ﾄﾗｲ"), std::string::npos) << log[0];
    }
  }
}

TEST_F(MsdeConnectTest, EmptyManagementTableIsLoggedWithoutRetry) {
  Shop("0000012345");
  // With no row in the management table, MsdeConnect fails with a single line and no retry.
  testing::SqliteExec(testing::LocalDatabaseFile(), "DELETE FROM 管理テーブル;");
  EXPECT_EQ(MsdeConnect().ToInt32(), -1);
  auto log = Log();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].rfind("Kelvar(MsdeConnect):", 0), 0u) << log[0];
  // description, blank, the statement built last, blank, an empty marker
  const std::string tail = " select * from 管理テーブル ";
  ASSERT_GE(log[0].size(), tail.size());
  EXPECT_EQ(log[0].substr(log[0].size() - tail.size()), tail) << log[0];
}

TEST_F(MsdeConnectTest, OtherErrorCarriesStatementAndMarker) {
  // A tax rate that is no number fails after the in-store part (marker 4).
  Shop("0000012345", {{"00004", "'SVDB'"}});
  // A 新消費税率 that is no number raises a type mismatch after the in-store step (SVDB, which opens
  // nothing) has finished.
  testing::SqliteExec(testing::LocalDatabaseFile(), "UPDATE 管理テーブル SET 新消費税率 = 'x';");
  EXPECT_EQ(MsdeConnect().ToInt32(), -1);
  auto log = Log();
  ASSERT_EQ(log.size(), 1u);
  // (the log doubles the statement's quotes)
  const std::string tail =
      "  SELECT  変数 FROM 変数テーブル WHERE 会員番号=''0000012345'' AND コード=''00004'' ; 4";
  // The whole line is the tag, the driver's message, two blanks, the last statement built, and
  // marker 4.
  EXPECT_EQ(log[0], "Kelvar(MsdeConnect):型が一致しません。" + tail);
  // SvDb was already set before the later failure, and it stays set.
  EXPECT_EQ(State().SvDb, "SVDB");
}

}  // namespace
}  // namespace varnel
