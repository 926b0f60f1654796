// Store variables read through the real SQLite ODBC driver.
#include "common/db/t_hensu_get.h"

#include <gtest/gtest.h>

#include "common/state/state.h"
#include "platform/files/paths.h"
#include "support/err_log.h"
#include "support/executable_name.h"
#include "support/odbc_fixture.h"
#include "support/store_fixture.h"

namespace varnel {
namespace {

using testing::ErrLogMessages;

// Each test starts from a reset common state, no err.log in the program folder and a fresh local
// database file; lookups are scoped to the KaiinNo set here, so rows stored under another number
// must stay invisible.
class THensuGetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetState();
    testing::RemoveErrLog(platform::ProgramFolder());
    testing::CreateLocalDatabase(testing::LocalDatabaseFile());
    State().KaiinNo = "0000012345";
  }
  // Opens the common local connection the code under test reads through; a test that skips this
  // call exercises the closed-connection path.
  void OpenLocal() {
    State().CnMdb.Open(
        "Provider=Microsoft.JET.OLEDB.4.0;Data Source=c:/front/Borkel.mdb;"
        "Persist Security Info=False;");
    State().CnMdb.SetCursorLocation(platform::db::adUseClient);
  }

  // Pins the executable name, so error log lines start with "Kelvar(", the prefix the
  // closed-connection test checks.
  testing::ExecutableName exe_name_{"Kelvar"};
};

TEST_F(THensuGetTest, ReadsTheShopsOwnValue) {
  auto file = testing::LocalDatabaseFile();
  testing::SetStoreVariable(file, "0000012345", "90001", "'1'");
  testing::SetStoreVariable(file, "0000099999", "90004", "'other shop'");
  testing::SetStoreVariable(file, "0000012345", "90014", "NULL");
  testing::SetStoreVariable(file, "0000012345", "90015", "'first'");
  testing::SetStoreVariable(file, "0000012345", "90015", "'second'");
  testing::SetStoreVariable(file, "0000012345", "90''01", "'quoted'");
  OpenLocal();

  // Each case starts from "stale", so an empty expected value proves the output was cleared rather
  // than left alone; every lookup returns -1 even when nothing is found, as with 90028, which has
  // no row.
  struct Case {
    std::string code, value;
  } cases[] = {
      {"90001", "1"},
      {"90004", ""},       // only another shop has it
      {"90014", ""},       // Null
      {"90015", "first"},  // the first row wins
      {"90028", ""},       // no row
      // The quote is kept inside the literal: the code finds its own row
      // instead of breaking the statement.
      {"90'01", "quoted"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    std::string value = "stale";
    EXPECT_EQ(T_HensuGet(c.code, value).ToInt32(), -1);
    EXPECT_EQ(value, c.value);
  }
  // Only the failure paths write to the error log; none of these lookups may.
  EXPECT_TRUE(ErrLogMessages(platform::ProgramFolder()).empty());
}

TEST_F(THensuGetTest, ClosedConnectionIsLoggedAndGivesFalse) {
  std::string value = "stale";
  // With the connection never opened, the call returns 0, clears the value and writes one line
  // prefixed with the program and function name.
  EXPECT_EQ(T_HensuGet("90001", value).ToInt32(), 0);
  EXPECT_EQ(value, "");
  auto log = ErrLogMessages(platform::ProgramFolder());
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].rfind("Kelvar(T_HensuGet):", 0), 0u) << log[0];
}

TEST_F(THensuGetTest, MissingTableIsLoggedAndGivesFalse) {
  // Dropping the table makes the query fail on an open connection, a different failure from a
  // closed one, with the same outcome: 0, an empty value and one log line.
  testing::SqliteExec(testing::LocalDatabaseFile(), "DROP TABLE 変数テーブル;");
  OpenLocal();
  std::string value = "stale";
  EXPECT_EQ(T_HensuGet("90001", value).ToInt32(), 0);
  EXPECT_EQ(value, "");
  EXPECT_EQ(ErrLogMessages(platform::ProgramFolder()).size(), 1u);
}

}  // namespace
}  // namespace varnel
