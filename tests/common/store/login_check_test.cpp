/*
 * Tests LoginCheck against the central SQL fixture. Each test seeds the authentication catalog
 * (server names, store-to-database rows, FTP port row) through SqliteExec and points the member
 * number and both SQL addresses of the common state at a server. It then calls LoginCheck(server_,
 * db_) and checks the return code, the two out-parameters, the credential and FTP fields of
 * State(), the connection state and the log. The tests expect -1 when the member's row is found
 * and 0 otherwise. A closed loopback port or a strict TdsServer drives the connect-failure and
 * fallback paths.
 */
#include "common/store/login_check.h"

#include <gtest/gtest.h>

#include "common/central_fixture.h"
#include "common/db/sql_connect.h"
#include "common/state/state.h"
#include "config/credentials.h"
#include "platform/db/connection.h"
#include "platform/files/paths.h"
#include "platform/files/private_profile.h"
#include "support/central_tables.h"
#include "support/loopback_ports.h"

namespace varnel::testing {
namespace {

using platform::db::adStateClosed;

// Member number the fixture puts into KaiinNo; only rows stored under this code should be found
// unless a test changes KaiinNo.
constexpr const char* kStore = "0000100001";

// Server numbers 1 and 2 map to SV01 and SV02, the names LoginCheck is expected to hand back
// through its server out-parameter.
void CreateNinsyo(const std::filesystem::path& file) {
  CreateNinsyoTables(file);
  SqliteExec(file, "insert into T_サーバ管理 values (1, 'SV01'), (2, 'SV02');");
}

// The login and password are derived from the database name, so a match can be traced to its row:
// "店舗DB" gives SvId "user店舗DB" and SvPassword "pass店舗DB". Values go into the SQL text as written,
// so a code written as 00001''0002 is stored as 00001'0002.
void AddStore(const std::filesystem::path& file, const std::string& code, int server,
              const std::string& db) {
  SqliteExec(file, "insert into T_DB管理 values ('" + code + "', " + std::to_string(server) +
                       ", '" + db + "', 'user" + db + "', 'pass" + db + "');");
}

class LoginCheckTest : public CentralTest {
 protected:
  // Both addresses start at the reachable central fixture, so the first connect succeeds unless a
  // test overrides one.
  void SetUp() override {
    CentralTest::SetUp();
    CreateNinsyo(Catalog(kNinsyoCatalog));
    State().KaiinNo = kStore;
    State().SqlAddress = central_;
    State().SqlAddress2 = central_;
  }
  // The argument is pasted into the SQL as a literal, so callers pass "'ftpuser'" with its quotes
  // or NULL for a null FTP user.
  void AddPort(const std::string& ftp_id_sql) {
    SqliteExec(Catalog(kNinsyoCatalog),
               "insert into T_ポート管理 values (2121, " + ftp_id_sql + ", 'ftp-secret');");
  }
  // An address in host,port form on a loopback port the tests treat as unreachable, so connecting
  // to it fails.
  std::string ClosedAddress() const { return "127.0.0.1," + std::to_string(ClosedLoopbackPort()); }
  void SetHeadOffice(const std::string& address) {
    platform::WritePrivateProfileString("Endpoints", "HeadOfficeAddress", address, State().IniFile);
  }
  // The "<missing>" default tells a key that was never written apart from one written as empty.
  std::string Setting(const char* key) {
    return platform::GetPrivateProfileString("SQLSERVER", key, "<missing>", State().IniFile);
  }

  // Sentinels that show whether LoginCheck wrote its out-parameters at all.
  std::string server_ = "before";
  std::string db_ = "before";
};

// Two stores sit on different servers; only kStore's row (server 2) may be picked, and the FTP
// fields come from the port table.
TEST_F(LoginCheckTest, FoundRowFillsEveryOutputAndClosesTheConnection) {
  AddStore(Catalog(kNinsyoCatalog), "0000100002", 1, "他店DB");
  AddStore(Catalog(kNinsyoCatalog), kStore, 2, "店舗DB");
  AddPort("'ftpuser'");

  EXPECT_EQ(LoginCheck(server_, db_), -1);
  EXPECT_EQ(server_, "SV02");
  EXPECT_EQ(db_, "店舗DB");
  const CommonState& st = State();
  EXPECT_EQ(st.SvId, "user店舗DB");
  EXPECT_EQ(st.SvPassword, "pass店舗DB");
  EXPECT_EQ(st.FtpPort, "2121");
  EXPECT_EQ(st.FtpId, "ftpuser");
  EXPECT_EQ(st.FtpPassword, "ftp-secret");
  EXPECT_EQ(st.CnSql.State(), adStateClosed);
  EXPECT_TRUE(LogLines().empty());
}

// The strict server accepts only NinsyoID with the stored credential, so the second call fails
// once the credential changes. Both addresses are equal, so only one login is refused. The log
// must name the user but never the new password.
TEST_F(LoginCheckTest, LogsInWithItsLoginAndThePasswordSetting) {
  TdsServer server(dir_ / "strict", {"NinsyoID", GetCredential(kNinsyoPassword), true});
  SqliteExec(server.Catalog("master"), "select 1");
  CreateNinsyo(server.Catalog(kNinsyoCatalog));
  AddStore(server.Catalog(kNinsyoCatalog), kStore, 1, "店舗DB");
  SqliteExec(server.Catalog(kNinsyoCatalog),
             "insert into T_ポート管理 values (2121, 'ftpuser', 'ftp-secret');");
  State().SqlAddress = State().SqlAddress2 = server.address();
  EXPECT_EQ(LoginCheck(server_, db_), -1);
  EXPECT_EQ(db_, "店舗DB");

  ASSERT_TRUE(SetCredential(kNinsyoPassword, "Changed-Pw-77"));
  EXPECT_EQ(LoginCheck(server_, db_), 0);
  EXPECT_EQ(server.RefusedLogins(), 1);
  auto lines = LogLinesWith("Kelvar(SqlConnect):" + server.address() + " ");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("Login failed for user ''NinsyoID''."), std::string::npos) << lines[0];
  EXPECT_EQ(lines[0].find("Changed-Pw-77"), std::string::npos);
}

// With this member number LoginCheck takes the HeadOfficeAddress setting as server, state
// addresses and SQLSERVER keys even though the connect then fails and returns 0.
TEST_F(LoginCheckTest, HeadOfficeAddressIsWrittenEvenWhenUnreachable) {
  const std::string head_office = ClosedAddress();
  SetHeadOffice(head_office);
  State().KaiinNo = "0000112001";

  EXPECT_EQ(LoginCheck(server_, db_), 0);
  EXPECT_EQ(server_, head_office);
  EXPECT_EQ(db_, "ミドロス本社");
  EXPECT_EQ(State().SqlAddress, head_office);
  EXPECT_EQ(State().SqlAddress2, head_office);
  EXPECT_EQ(Setting("ADDRESS"), head_office);
  EXPECT_EQ(Setting("ADDRESS2"), head_office);
  // Both addresses are now the same: one attempt only.
  EXPECT_EQ(LogLinesWith("Kelvar(SqlConnect):" + head_office + " ").size(), 1u);
}

// The head office is reachable but holds no row for this member. The head-office outputs still
// stand, and the closed first address was replaced before any connect, so nothing is logged.
TEST_F(LoginCheckTest, HeadOfficeWithoutRowKeepsHeadOfficeOutputs) {
  SetHeadOffice(central_);
  State().KaiinNo = "0000112001";
  State().SqlAddress = ClosedAddress();

  EXPECT_EQ(LoginCheck(server_, db_), 0);
  EXPECT_EQ(server_, central_);
  EXPECT_EQ(db_, "ミドロス本社");
  EXPECT_EQ(State().CnSql.State(), adStateClosed);
  EXPECT_TRUE(LogLines().empty());
}

// The first address fails and is logged once; the row is then read from the second address, on
// server 1.
TEST_F(LoginCheckTest, FailedFirstAddressFallsBackToTheSecond) {
  AddStore(Catalog(kNinsyoCatalog), kStore, 1, "店舗DB");
  AddPort("'ftpuser'");
  const std::string first = ClosedAddress();
  State().SqlAddress = first;

  EXPECT_EQ(LoginCheck(server_, db_), -1);
  EXPECT_EQ(server_, "SV01");
  auto lines = LogLinesWith("Kelvar(SqlConnect):");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find(first), std::string::npos);
}

// A failed login clears the earlier credential fields to empty but leaves both out-parameters
// untouched.
TEST_F(LoginCheckTest, EqualAddressesAreTriedOnceAndStaleOutputsCleared) {
  const std::string address = ClosedAddress();
  State().SqlAddress = address;
  State().SqlAddress2 = address;
  State().SvId = "stale";
  State().FtpPassword = "stale";

  EXPECT_EQ(LoginCheck(server_, db_), 0);
  EXPECT_EQ(LogLinesWith("Kelvar(SqlConnect):").size(), 1u);
  EXPECT_EQ(State().SvId, "");
  EXPECT_EQ(State().FtpPassword, "");
  EXPECT_EQ(server_, "before");
  EXPECT_EQ(db_, "before");
}

// A reachable first server without the row ends the search. The second server's log shows no
// LOGIN7 packet, so it was never contacted.
TEST_F(LoginCheckTest, NoRowOnTheFirstServerDoesNotTryTheSecond) {
  TdsServer second(dir_ / "second", TdsServerOptions{"", "", false});
  CreateNinsyo(second.Catalog(kNinsyoCatalog));
  AddStore(second.Catalog(kNinsyoCatalog), kStore, 1, "店舗DB");
  AddPort("'ftpuser'");
  State().SqlAddress2 = second.address();

  EXPECT_EQ(LoginCheck(server_, db_), 0);
  EXPECT_EQ(server_, "before");
  EXPECT_EQ(State().SvId, "");
  EXPECT_EQ(State().CnSql.State(), adStateClosed);
  EXPECT_TRUE(LogLines().empty());
  EXPECT_EQ(second.Log().find("LOGIN7"), std::string::npos) << second.Log();
}

// A NULL FTP user makes LoginCheck return 0 and log once. Everything read before the FTP user is
// kept, and both FTP credential fields end up empty.
TEST_F(LoginCheckTest, NullFtpUserFailsKeepsEarlierOutputsAndClosesTheConnection) {
  AddStore(Catalog(kNinsyoCatalog), kStore, 1, "店舗DB");
  AddPort("NULL");

  EXPECT_EQ(LoginCheck(server_, db_), 0);
  const CommonState& st = State();
  EXPECT_EQ(server_, "SV01");
  EXPECT_EQ(db_, "店舗DB");
  EXPECT_EQ(st.SvId, "user店舗DB");
  EXPECT_EQ(st.SvPassword, "pass店舗DB");
  EXPECT_EQ(st.FtpPort, "2121");
  EXPECT_EQ(st.FtpId, "");
  EXPECT_EQ(st.FtpPassword, "");
  EXPECT_EQ(LogLinesWith("Kelvar(LoginCheck):").size(), 1u);
  EXPECT_EQ(st.CnSql.State(), adStateClosed);
  // The closed connection leaves the next connect free.
  EXPECT_EQ(SqlConnect(central_, "NinsyoID", "pw", kNinsyoCatalog), 0);
}

// A member number carrying quote characters and an OR clause must match no row. The number with
// one apostrophe must match exactly the row stored with that apostrophe.
TEST_F(LoginCheckTest, ApostropheInMemberNumberMatchesOnlyItsOwnRow) {
  AddStore(Catalog(kNinsyoCatalog), kStore, 1, "店舗DB");
  AddStore(Catalog(kNinsyoCatalog), "00001''0002", 2, "引用DB");
  AddPort("'ftpuser'");

  State().KaiinNo = "0000100009' OR '1'='1";
  EXPECT_EQ(LoginCheck(server_, db_), 0);
  EXPECT_EQ(server_, "before");
  EXPECT_TRUE(LogLines().empty());

  State().KaiinNo = "00001'0002";
  EXPECT_EQ(LoginCheck(server_, db_), -1);
  EXPECT_EQ(db_, "引用DB");
}

}  // namespace
}  // namespace varnel::testing
