// The start-up sequence end to end on a real local SQLite database, with its
// outcomes and what each leaves in the common state.
#include "common/startup/init.h"

#include <gtest/gtest.h>

#include "common/state/state.h"
#include "platform/files/paths.h"
#include "platform/network/ras_dial.h"
#include "support/err_log.h"
#include "support/executable_name.h"
#include "support/loopback_ports.h"
#include "support/odbc_fixture.h"
#include "support/store_fixture.h"
#include "support/temp_dir.h"

namespace varnel {
namespace {

using platform::db::adStateClosed;
using platform::db::adStateOpen;

// Each test starts with a fresh common state and with no error log, settings file or local
// database, so Init sees only what the test arranges.
class InitTest : public ::testing::Test {
 public:
  void SetUp() override {
    // ResetState comes first because FailedOutcomes calls SetUp again for every case, and values
    // from an earlier case must not carry over.
    ResetState();
    folder_ = platform::ProgramFolder();
    testing::RemoveErrLog(folder_);
    std::filesystem::remove(folder_ + "/BrontalPro.ini");
    std::filesystem::remove(testing::LocalDatabaseFile());
  }
  // Clears the factory that the "dialing component missing" case sets to return nullptr, so later
  // cases and tests build the dialing component normally.
  void TearDown() override { platform::SetRasDialFactory(nullptr); }

  // The local database with member 12345, store variables and 00004 naming
  // `server` (an SQL literal).
  void Shop(const std::string& server) {
    // The member number 12345 is stored as the ten-digit key 0000012345, which is also what
    // KaiinNo holds after a successful Init.
    auto file = testing::LocalDatabaseFile();
    testing::CreateLocalDatabase(file, "12345");
    testing::SetStoreVariable(file, "0000012345", "00004", server);
    testing::SetStoreVariable(file, "0000012345", "90001", "'1'");
    testing::SetStoreVariable(file, "0000012345", "90071", "'on'");
    // The values are SQL literals, so "NULL" stores a Null, which Init turns into an empty
    // Hensu90014.
    testing::SetStoreVariable(file, "0000012345", "90014", "NULL");
  }

  // Registers an ODBC data source called `name`, backed by a SQLite file in the temporary folder
  // that holds an empty 元金管理テーブル table.
  void AddInStoreServer(const std::string& name) {
    auto instore = dir_ / "instore.sqlite";
    testing::SqliteExec(instore, "CREATE TABLE 元金管理テーブル (登録日 TEXT);");
    odbc_.AddSqliteSource(name, instore);
  }

  std::vector<std::string> Log() { return testing::ErrLogMessages(folder_); }

  std::string folder_;
  testing::OdbcIni odbc_;
  testing::TempDir dir_;
  // Every error log line starts with this executable name, as in "Kelvar(MdbConnect):".
  testing::ExecutableName exe_name_{"Kelvar"};
};

TEST_F(InitTest, SuccessFillsTheStateAndClosesTheLocalDatabase) {
  // The CRLF settings file sets only some keys. A2END's surrounding spaces come out trimmed to
  // "x". Keys not written come out as defaults: RetCnt 3, WakeTime 5, WakeInit 1 and SqlAddress
  // 127.0.0.1.
  testing::WriteFileBytes(folder_ + "/BrontalPro.ini",
                          "[Init]\r\nCycle=30\r\nA2END=  x  \r\n[Network]\r\nConKind=1\r\n"
                          "ConDial=Shop Line\r\n[SQLSERVER]\r\nADDRESS2=127.0.0.2\r\n");
  Shop("'INITSV'");
  AddInStoreServer("INITSV");

  EXPECT_EQ(Init(), 0);
  const CommonState& s = State();
  // The state joins the folder and file name with a backslash, even though the test wrote the file
  // through a slash.
  EXPECT_EQ(s.IniFile, folder_ + "\\BrontalPro.ini");
  EXPECT_EQ(s.ErrIniFile, folder_ + "\\BrontalPro_err.ini");
  EXPECT_EQ(s.SendCycle.ToInt32(), 30);
  EXPECT_EQ(s.WakeFlg, 0);
  EXPECT_EQ(s.ConKind, 1);
  EXPECT_EQ(s.RetCnt.ToInt32(), 3);
  EXPECT_EQ(s.WakeTime.ToInt32(), 5);
  EXPECT_EQ(s.WakeInit.ToInt32(), 1);
  EXPECT_EQ(s.ConDial, "Shop Line");
  EXPECT_EQ(s.A2End, "x");
  EXPECT_EQ(s.SqlAddress, "127.0.0.1");
  EXPECT_EQ(s.SqlAddress2, "127.0.0.2");
  EXPECT_TRUE(s.RasDial);
  EXPECT_EQ(s.KaiinNo, "0000012345");
  EXPECT_EQ(s.KaiinName, "テスト店");
  EXPECT_EQ(s.SyoriDate, platform::MakeDateTime(2024, 5, 1));
  EXPECT_EQ(s.Nendo, "2024");
  EXPECT_EQ(s.Hensu90001, "1");
  EXPECT_EQ(s.Hensu90071, "on");
  EXPECT_EQ(s.Hensu90014, "");  // Null
  EXPECT_EQ(s.Hensu90004, "");  // no row
  EXPECT_EQ(s.SvDb, "INITSV");
  // After success the in-store connection stays open, while the local database connection used
  // during start-up is closed again.
  EXPECT_EQ(s.CnMsde.State(), adStateOpen);
  EXPECT_EQ(s.CnMdb.State(), adStateClosed);
  EXPECT_EQ(Log(), std::vector<std::string>{});
}

// Each case lists the expected log line prefixes in order, the SvDb left behind, whether the
// in-store connection is still open, and whether the SQL addresses were read.
TEST_F(InitTest, FailedOutcomes) {
  struct Case {
    const char* what;
    std::function<void(InitTest&)> arrange;
    std::vector<std::string> log_prefixes;
    std::string sv_db;
    bool in_store_open;
    bool addresses;
  } cases[] = {
      {"no local database", [](InitTest&) {}, {"Kelvar(MdbConnect):"}, "", false, false},
      {"in-store server unreachable",
       [](InitTest& t) {
         t.Shop("'INITDEAD'");
         t.odbc_.AddFreeTdsSource("INITDEAD", "127.0.0.1", testing::ClosedLoopbackPort());
       },
       std::vector<std::string>(11, "Kelvar(MsdeConnect):DB接続ﾄﾗｲ"), "INITDEAD", false, false},
      {"empty management table",
       [](InitTest& t) {
         t.Shop("'SVDB'");
         // With the management table emptied, the failure is logged under MsdeConnect and SvDb
         // stays empty.
         testing::SqliteExec(testing::LocalDatabaseFile(), "DELETE FROM 管理テーブル;");
       },
       {"Kelvar(MsdeConnect):"},
       "",
       false,
       false},
      {"dialing component missing",
       [](InitTest& t) {
         t.Shop("'DIALSV'");
         t.AddInStoreServer("DIALSV");
         // A factory returning nullptr means no dialing component can be created. By then the
         // in-store connection is open and the addresses are read, so those stay set.
         platform::SetRasDialFactory([] { return nullptr; });
       },
       {"Kelvar(Init):ActiveX コンポーネントはオブジェクトを作成できません。"},
       "DIALSV",
       true,
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // All cases run inside one test, so SetUp and TearDown are called by hand around each case to
    // reset the state, files and factory.
    SetUp();
    c.arrange(*this);

    EXPECT_EQ(Init(), -1);
    const CommonState& s = State();
    EXPECT_EQ(s.SendCycle.ToInt32(), 15) << "settings are read first";
    EXPECT_EQ(s.SvDb, c.sv_db);
    EXPECT_EQ(s.CnMsde.State(), c.in_store_open ? adStateOpen : adStateClosed);
    EXPECT_EQ(s.SqlAddress.empty(), !c.addresses);
    // In every failing case no dialing component is kept and no member number or store variable is
    // filled in.
    EXPECT_FALSE(s.RasDial);
    EXPECT_EQ(s.KaiinNo, "");
    EXPECT_EQ(s.Hensu90001, "");
    EXPECT_EQ(s.CnMdb.State(), adStateClosed);
    auto log = Log();
    ASSERT_EQ(log.size(), c.log_prefixes.size()) << ::testing::PrintToString(log);
    for (std::size_t i = 0; i < log.size(); ++i) {
      // rfind with position 0 returns 0 only when the message begins with the expected prefix.
      EXPECT_EQ(log[i].rfind(c.log_prefixes[i], 0), 0u) << log[i];
    }
    TearDown();
  }
}

}  // namespace
}  // namespace varnel
