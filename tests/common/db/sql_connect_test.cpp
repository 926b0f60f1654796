/*
 * Tests SqlConnect and SqlConnect2, which open State().CnSql and State().CnSql2 on one catalog of
 * a server at a given address. SetUp gives the fixture's server catalogs A and B, each with a
 * table found only in it, so a query shows which catalog a connection reached. ClosedAddress names
 * a loopback port with nothing listening. SqlConnect returns 0 on success and -1 on failure, and
 * SqlConnect2 the reverse. Each failure writes one err.log line, and that line never holds the
 * password.
 */
#include "common/db/sql_connect.h"

#include <gtest/gtest.h>

#include "common/central_fixture.h"
#include "common/state/state.h"
#include "platform/db/connection.h"
#include "platform/files/paths.h"
#include "support/loopback_ports.h"

namespace varnel::testing {
namespace {

using platform::db::adStateClosed;
using platform::db::adStateOpen;
using platform::db::adUseClient;

class SqlConnectTest : public CentralTest {
 protected:
  void SetUp() override {
    CentralTest::SetUp();
    SqliteExec(Catalog("A"),
               "create table only_in_a (x varchar(1)); insert into only_in_a values ('a');");
    SqliteExec(Catalog("B"),
               "create table only_in_b (x varchar(1)); insert into only_in_b values ('b');");
  }
  // Uses the "host,port" form that central_ also has.
  std::string ClosedAddress() const { return "127.0.0.1," + std::to_string(ClosedLoopbackPort()); }
};

TEST_F(SqlConnectTest, OpensTheCatalogWithClientCursorAndLongCommandTimeout) {
  ASSERT_EQ(SqlConnect(central_, "NinsyoID", "pw", "A"), 0);
  auto& cn = State().CnSql;
  EXPECT_EQ(cn.State(), adStateOpen);
  EXPECT_EQ(cn.CursorLocation(), adUseClient);
  // The command timeout is 600 seconds, much longer than the default.
  EXPECT_EQ(cn.CommandTimeout(), 600);
  EXPECT_EQ(cn.Execute("select x from only_in_a").RecordCount(), 1);
  EXPECT_TRUE(LogLines().empty());
}

TEST_F(SqlConnectTest, UnreachableServerLogsAddressAndDescriptionButNoPassword) {
  const std::string address = ClosedAddress();
  EXPECT_EQ(SqlConnect(address, "NinsyoID", "Secret-Pw-77", "A"), -1);
  EXPECT_EQ(State().CnSql.State(), adStateClosed);

  auto lines = LogLinesWith("Kelvar(SqlConnect):");
  ASSERT_EQ(lines.size(), 1u);
  const std::string head = "Kelvar(SqlConnect):" + address + " ";
  const std::size_t at = lines[0].find(head);
  ASSERT_NE(at, std::string::npos) << lines[0];
  // Some text must follow the single blank after the address, and that text is the driver's
  // description.
  EXPECT_GT(lines[0].size(), at + head.size()) << "description missing: " << lines[0];
  EXPECT_NE(lines[0][at + head.size()], ' ') << "more than one blank: " << lines[0];
  EXPECT_EQ(lines[0].find("Secret-Pw-77"), std::string::npos);
}

TEST_F(SqlConnectTest, AlreadyOpenFailsAndStaysOnItsEarlierCatalog) {
  ASSERT_EQ(SqlConnect(central_, "NinsyoID", "pw", "A"), 0);
  // A second call while CnSql is open fails, even with another login and catalog, and logs one
  // line that carries the address.
  EXPECT_EQ(SqlConnect(central_, "VerUpID", "pw", "B"), -1);

  EXPECT_EQ(LogLinesWith(std::string("Kelvar(SqlConnect):") + central_ + " ").size(), 1u);
  auto& cn = State().CnSql;
  EXPECT_EQ(cn.State(), adStateOpen);
  // only_in_a still answers, so CnSql was not reopened on catalog B.
  EXPECT_EQ(cn.Execute("select x from only_in_a").RecordCount(), 1);
}

TEST_F(SqlConnectTest, SecondConnectionReportsSuccessAsTrue) {
  ASSERT_EQ(SqlConnect2(central_, "id", "pw", "B"), -1);
  auto& cn = State().CnSql2;
  EXPECT_EQ(cn.State(), adStateOpen);
  EXPECT_EQ(cn.CursorLocation(), adUseClient);
  EXPECT_EQ(cn.Execute("select x from only_in_b").RecordCount(), 1);
  // SqlConnect2 leaves CnSql untouched.
  EXPECT_EQ(State().CnSql.State(), adStateClosed);
  EXPECT_TRUE(LogLines().empty());
}

TEST_F(SqlConnectTest, SecondConnectionFailureLogsWithoutAddress) {
  const std::string address = ClosedAddress();
  // Failure comes back as 0 from SqlConnect2.
  EXPECT_EQ(SqlConnect2(address, "id", "Secret-Pw-77", "B"), 0);
  EXPECT_EQ(State().CnSql2.State(), adStateClosed);

  auto lines = LogLinesWith("Kelvar(SqlConnect):");
  ASSERT_EQ(lines.size(), 1u);
  // Unlike SqlConnect, this line leaves out the address.
  EXPECT_EQ(lines[0].find(address), std::string::npos) << lines[0];
  EXPECT_EQ(lines[0].find("Secret-Pw-77"), std::string::npos);
  // 13 is the length of "(SqlConnect):", so this checks that a description follows the tag.
  EXPECT_GT(lines[0].size(), lines[0].find("(SqlConnect):") + 13);
}

TEST_F(SqlConnectTest, ValuesAreQuotedAndAWrongPasswordIsRefusedOnce) {
  struct Case {
    const char* what;
    std::string password;  // the server's
    std::string given;
    bool opens;
  } cases[] = {
      {"password with a semicolon", "ab;cd", "ab;cd", true},
      {"password naming another catalog", "x;Initial Catalog=B", "x;Initial Catalog=B", true},
      {"wrong password", "right-Pw-1", "Secret-Pw-77", false},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case gets its own server folder, so catalogs never carry over between cases.
    TdsServer server(dir_ / ("login" + std::to_string(++n)), {"NinsyoID", c.password, false});
    SqliteExec(server.Catalog("A"), "create table only_in_a (x varchar(1));");
    // Cleared per case, so the count below covers only this case.
    std::filesystem::remove(platform::ProgramFolder() + "/err.log");
    // Success is 0 from the first and true (-1) from the second.
    EXPECT_EQ(SqlConnect(server.address(), "NinsyoID", c.given, "A"), c.opens ? 0 : -1);
    EXPECT_EQ(SqlConnect2(server.address(), "NinsyoID", c.given, "A"), c.opens ? -1 : 0);
    for (auto* cn : {&State().CnSql, &State().CnSql2}) {
      if (!c.opens) {
        EXPECT_EQ(cn->State(), adStateClosed);
        continue;
      }
      EXPECT_EQ(cn->Execute("select x from only_in_a").RecordCount(), 0);
      cn->Close();
    }
    // A password holding ";Initial Catalog=B" must stay inside the password value and never reach
    // catalog B.
    EXPECT_FALSE(std::filesystem::exists(server.Catalog("B")));
    // A wrong password is refused once per function, two refusals in all, with no retry.
    EXPECT_EQ(server.RefusedLogins(), c.opens ? 0 : 2);
    EXPECT_EQ(LogLines().size(), c.opens ? 0u : 2u);
    for (const std::string& line : LogLines()) {
      // The log doubles the quotes in the server's message.
      EXPECT_NE(line.find("Login failed for user ''NinsyoID''."), std::string::npos) << line;
      EXPECT_EQ(line.find("Secret-Pw-77"), std::string::npos) << line;
    }
  }
}

}  // namespace
}  // namespace varnel::testing
