// varnel login-check and ftp-check against the central double and the FTP
// server.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "support/loopback_ports.h"
#include "support/odbc_fixture.h"
#include "support/tds_server.h"
#include "varnel/varnel_fixture.h"

namespace varnel::testing {
namespace {

using LoginCheckVerbTest = VarnelTest;

// login-check reads the shop's login from the central double and prints the server, the database
// and the FTP port, once as text and once as JSON. Neither form may carry the password.
TEST_F(LoginCheckVerbTest, PrintsServerDatabaseAndFtpPortButNoPassword) {
  // The FTP double's port is known only at run time, so the expected text is built from it.
  const std::string port = std::to_string(ftp_.port());
  CommandRun run = Varnel({"login-check"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "server: SV01\ndatabase: 店舗DB\nftp_port: " + port + "\n");
  EXPECT_EQ(run.err, "");
  ExpectNoPassword(run);

  CommandRun json = Varnel({"login-check", "--json"});
  auto object = nlohmann::json::parse(json.out);
  EXPECT_EQ(object["result"], "success");
  EXPECT_EQ(object["exit_status"], 0);
  EXPECT_EQ(object["server"], "SV01");
  EXPECT_EQ(object["database"], "店舗DB");
  // The JSON must carry the port as a number: comparing it with the int port fails if it comes out
  // as a string.
  EXPECT_EQ(object["ftp_port"], ftp_.port()) << "a number";
  EXPECT_TRUE(object["log"].empty());
  ExpectNoPassword(json);
  // A successful check adds nothing to err.log.
  EXPECT_TRUE(Logged().empty());
}

TEST_F(LoginCheckVerbTest, FailuresExit1AndSayWhy) {
  // The central server cannot be reached: SqlConnect's line.
  const std::string closed = "127.0.0.1," + std::to_string(ClosedLoopbackPort());
  Setting("SQLSERVER", "ADDRESS", closed);
  Setting("SQLSERVER", "ADDRESS2", closed);
  CommandRun unreachable = Varnel({"login-check"});
  EXPECT_EQ(unreachable.status, 1);
  EXPECT_EQ(unreachable.out, "");
  // The stderr line starts with the logger's "varnel(SqlConnect):" prefix, followed by the address
  // that was tried.
  EXPECT_NE(unreachable.err.find("varnel(SqlConnect):" + closed + " "), std::string::npos)
      << unreachable.err;

  // The server holds no login for the shop: no line, a note of the command.
  Setting("SQLSERVER", "ADDRESS", central_->address());
  // Emptying T_DB管理 in the 認証 catalog keeps the connection working but leaves the shop with no
  // login row.
  SqliteExec(Catalog("認証"), "delete from T_DB管理;");
  CommandRun unknown = Varnel({"login-check"});
  EXPECT_EQ(unknown.status, 1);
  EXPECT_NE(unknown.err.find("no login for shop 0000100001"), std::string::npos) << unknown.err;
}

// The logger doubles every apostrophe of err.log's lines; the operator reads
// the server's message as it was sent, and the file and "log" keep the line
// as written.
TEST_F(LoginCheckVerbTest, ARefusedLoginReadsAsTheServerSentIt) {
  // A second TDS double built with its own options. The shop's login is refused against it, as the
  // expected message shows.
  TdsServer strict(dir_ / "strict", TdsServerOptions{"sa", "5827", false});
  Setting("SQLSERVER", "ADDRESS", strict.address());
  Setting("SQLSERVER", "ADDRESS2", strict.address());
  CommandRun run = Varnel({"login-check"});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("Login failed for user 'NinsyoID'."), std::string::npos) << run.err;
  // Nowhere in the operator's stderr may an apostrophe appear doubled.
  EXPECT_EQ(run.err.find("''"), std::string::npos) << run.err;
  bool doubled = false;
  for (const std::string& line : Logged())
    doubled |= line.find("''NinsyoID''") != std::string::npos;
  EXPECT_TRUE(doubled) << "err.log keeps the line as the logger writes it";

  // --json also works when it comes before the verb.
  auto json = nlohmann::json::parse(Varnel({"--json", "login-check"}).out);
  EXPECT_NE(json["log"].dump().find("''NinsyoID''"), std::string::npos) << json.dump();
}

using FtpCheckVerbTest = VarnelTest;

// ftp-check logs in with the host, port and user that the shop's login names.
TEST_F(FtpCheckVerbTest, TestsTheLoginOfTheUploads) {
  CommandRun run = Varnel({"ftp-check"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out,
            "host: 127.0.0.1\nport: " + std::to_string(ftp_.port()) + "\nuser: " + kFtpUser + "\n");
  // The run made exactly one connection to the FTP double.
  EXPECT_EQ(ftp_.Connections(), 1);

  // With a wrong FTP password in T_ポート管理, the server refuses with reply 530.
  SqliteExec(Catalog("認証"), "update T_ポート管理 set FTPPASSWORD = 'wrong-Password-1';");
  CommandRun refused = Varnel({"ftp-check"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find("FTP: 530"), std::string::npos) << refused.err;
  ExpectNoPassword(refused);
  // The refused password itself must not be echoed to stderr.
  EXPECT_EQ(refused.err.find("wrong-Password-1"), std::string::npos);
}

}  // namespace
}  // namespace varnel::testing
