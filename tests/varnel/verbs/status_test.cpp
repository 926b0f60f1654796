// varnel status: where the shop stands, every server probed within a short
// bound, with everything up (the SQL Server double, the FTP server), with
// everything down (a refused port, a silent listener) and with the program
// folder missing.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <nlohmann/json.hpp>

#include "platform/text/ansi_codepage.h"
#include "support/loopback_ports.h"
#include "support/odbc_fixture.h"
#include "support/store_fixture.h"
#include "varnel/varnel_fixture.h"

namespace varnel::testing {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Adds a timed status run and a way to change the FTP port named by the shop's login.
class StatusVerbTest : public VarnelTest {
 protected:
  // The run's JSON object, and how long the run took.
  json Status(CommandRun& run, double& seconds) const {
    // steady_clock is not affected by changes to the wall clock. It times the whole run, process
    // start included.
    const auto started = std::chrono::steady_clock::now();
    run = Varnel({"status", "--json"});
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    // Parsing throws if stdout is not JSON, which fails the test.
    return json::parse(run.out);
  }
  void FtpPortOfTheLogin(int port) const {
    // Changes FTPPORT in T_ポート管理 of the 認証 catalog, the port the FTP probe takes from the login.
    SqliteExec(Catalog("認証"), "update T_ポート管理 set FTPPORT = " + std::to_string(port) + ";");
  }
};

TEST_F(StatusVerbTest, EverythingUpSaysSo) {
  // The release gives last_release a journal entry to report.
  ASSERT_EQ(Varnel({"release", "--yes"}).status, 0);  // a journal entry
  // Logs as the operations leave them: the later shipping line is in err.log
  // although Haishin.log is read after it.
  WriteFileBytes(
      program_ / "err.log",
      platform::ToAnsi("2026年12月12日9:00:00(1.0.1) - VerUpTreat:VerUp成功(Galdrin.exe)\r\n"
                       "2026年12月13日2:00:00(1.0.1) - "
                       "varnel(ErrLogSend):FTPサーバに接続できませんでした\r\n"));
  // The shipping failure in Haishin.log is the older one. last_log_shipping must pick the later
  // line by its time, so it reports err.log.
  WriteFileBytes(program_ / "Haishin.log",
                 platform::ToAnsi("2026年12月1日2:00:00(1.0.1) - "
                                  "varnel(MDBDataSend):送信できませんでした(borkel.dat)\r\n"));
  // The file is left readable by others, so status warns about its mode.
  WriteFileBytes(program_ / "credentials.ini", "[Credentials]\r\n");
  ::chmod((program_ / "credentials.ini").c_str(), 0644);

  CommandRun run;
  double seconds = 0;
  const json status = Status(run, seconds);
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_EQ(status["result"], "success");
  EXPECT_EQ(status["program_folder"]["state"]["code"], "found");
  EXPECT_EQ(status["drive_root"]["state"]["code"], "found");
  EXPECT_EQ(status["local_database"]["state"]["code"], "found");
  EXPECT_EQ(status["shop"], kShop);
  // The in-store address points at the central double, so both entries report its port.
  EXPECT_EQ(status["in_store_server"]["state"]["code"], "answered") << status["in_store_server"];
  EXPECT_EQ(status["in_store_server"]["port"], central_->port());
  EXPECT_EQ(status["central_server"]["state"]["code"], "answered") << status["central_server"];
  // Only one central address is probed here, so no second central entry appears.
  EXPECT_FALSE(status.contains("central_server_2"));
  EXPECT_EQ(status["central_login"]["state"]["code"], "found") << status["central_login"];
  EXPECT_EQ(status["ftp_host"]["state"]["code"], "answered") << status["ftp_host"];
  EXPECT_EQ(status["ftp_host"]["port"], ftp_.port());
  EXPECT_EQ(status["ftp_host"]["greeting"], "220 varnel test server");
  EXPECT_EQ(status["credentials_file"]["mode"], "0644");
  EXPECT_NE(status["credentials_file"]["warning"].get<std::string>().find("others may read"),
            std::string::npos);
  EXPECT_EQ(status["last_release"]["state"]["code"], "deleted") << status["last_release"];
  EXPECT_EQ(status["last_log_shipping"]["state"]["code"], "failed");
  EXPECT_EQ(status["last_log_shipping"]["time"], "2026-12-13 02:00:00");
  EXPECT_EQ(status["last_log_shipping"]["file"], "err.log");
  EXPECT_EQ(status["last_update"]["state"]["code"], "succeeded");
  ExpectNoPassword(run);
  // A look changes nothing: no start-up, no log line.
  EXPECT_EQ(Logged().size(), 2u);

  CommandRun text = Varnel({"status"});
  EXPECT_EQ(text.status, 0) << text.err;
  EXPECT_EQ(text.err, "");
  // The text form names the login's user, its catalog and the shop it found.
  EXPECT_NE(text.out.find("\ncentral_login: NinsyoID in catalog 認証: shop 0000100001 found at "),
            std::string::npos)
      << text.out;
  EXPECT_NE(text.out.find("\nftp_host: 127.0.0.1:" + std::to_string(ftp_.port())),
            std::string::npos)
      << text.out;
}

// Servers that refuse and servers that accept and never answer: the look
// still answers within seconds (the bound checked here is generous, the
// machine being shared), each with its cause.
TEST_F(StatusVerbTest, EverythingDownAnswersWithinSecondsWithTheCauses) {
  // Two listeners that accept connections but never reply, plus a port that refuses.
  SilentListener silent_in_store, silent_central;
  const int refused = ClosedLoopbackPort();
  // The in-store address goes to one silent listener, the first central address to the refusing
  // port and the second to the other silent listener.
  SqliteExec(LocalDatabaseFile(), "update 変数テーブル set 変数 = '127.0.0.1," +
                                      std::to_string(silent_in_store.port()) +
                                      "' where コード = '00004';");
  Setting("SQLSERVER", "ADDRESS", "127.0.0.1," + std::to_string(refused));
  Setting("SQLSERVER", "ADDRESS2", "127.0.0.1," + std::to_string(silent_central.port()));

  CommandRun run;
  double seconds = 0;
  const json status = Status(run, seconds);
  // Three servers are down, yet the run ends well under ten seconds; by its text, each probe waits
  // at most 2 s for an answer.
  EXPECT_LT(seconds, 10.0);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(status["result"], "failure");
  EXPECT_EQ(status["in_store_server"]["state"]["code"], "no_answer");
  // rfind with position 0 equal to 0 means the text starts with the expected phrase.
  EXPECT_EQ(status["in_store_server"]["state"]["text"].get<std::string>().rfind(
                "connected, but no answer within 2 s at 127.0.0.1:" +
                    std::to_string(silent_in_store.port()),
                0),
            0u)
      << status["in_store_server"];
  EXPECT_EQ(status["central_server"]["state"]["code"], "refused");
  EXPECT_EQ(status["central_server_2"]["state"]["code"], "no_answer");
  // With no central server reached, the login is not looked up, so the FTP host it would name is
  // never probed.
  EXPECT_EQ(status["central_login"]["state"]["code"], "not_tried");
  EXPECT_EQ(status["ftp_host"]["state"]["code"], "not_probed");
  EXPECT_TRUE(Logged().empty());

  CommandRun text = Varnel({"status"});
  EXPECT_EQ(text.status, 1);
  EXPECT_NE(text.out.find("connection refused: nothing listens on that port at 127.0.0.1:" +
                          std::to_string(refused)),
            std::string::npos)
      << text.out;
  // stderr names every entry that fell short, in output order.
  EXPECT_NE(text.err.find("varnel status: not everything the operations need is there ("
                          "in_store_server, central_server, central_server_2, central_login, "
                          "ftp_host)"),
            std::string::npos)
      << text.err;
}

// The central server answers, the FTP server of its login does not.
TEST_F(StatusVerbTest, FtpHostDownIsNamedWithItsCause) {
  SilentListener silent;
  const struct {
    int port;
    const char* state;
  } cases[] = {{ClosedLoopbackPort(), "refused"}, {silent.port(), "no_answer"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.state);
    FtpPortOfTheLogin(c.port);
    CommandRun run;
    double seconds = 0;
    const json status = Status(run, seconds);
    EXPECT_LT(seconds, 10.0);
    EXPECT_EQ(run.status, 1);
    // The central login is still found, so only the ftp_host entry fails, and that alone makes the
    // status 1.
    EXPECT_EQ(status["central_login"]["state"]["code"], "found");
    EXPECT_EQ(status["ftp_host"]["state"]["code"], c.state) << status["ftp_host"];
    EXPECT_EQ(status["ftp_host"]["port"], c.port);
  }
}

TEST_F(StatusVerbTest, MissingProgramFolderSaysSo) {
  const std::string missing = (dir_ / "no-such-folder").string();
  ::setenv("VARNEL_PROGRAM_FOLDER", missing.c_str(), 1);
  // VARNEL_PROGRAM_FOLDER points at a path that does not exist, for both runs.
  CommandRun run = Varnel({"status"});
  CommandRun json_run = Varnel({"status", "--json"});
  ::unsetenv("VARNEL_PROGRAM_FOLDER");
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.out.find("program_folder: " + missing + " (missing"), std::string::npos) << run.out;
  EXPECT_EQ(json::parse(json_run.out)["program_folder"]["state"]["code"], "missing");
  // Looking at the missing folder must not create it.
  EXPECT_FALSE(fs::exists(missing));
}

}  // namespace
}  // namespace varnel::testing
