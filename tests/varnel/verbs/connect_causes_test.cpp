// The cause in words of a connection that failed, in varnel's own line: the
// central server and the in-store server refused, silent or refusing the
// login, and the FTP server refused or silent; --connect-timeout bounds the
// waits, and a terminal shows them.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <nlohmann/json.hpp>

#include "support/loopback_ports.h"
#include "support/odbc_fixture.h"
#include "support/store_fixture.h"
#include "varnel/varnel_fixture.h"

namespace varnel::testing {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Helpers that point varnel at a chosen address for each server, so each test can aim it at a
// closed port, a listener that never answers, or a server that refuses the login.
class ConnectCauseTest : public VarnelTest {
 protected:
  // Addresses take the form "host,port". ADDRESS and ADDRESS2 are both set, so whichever one the
  // verb uses, it meets the same server.
  void CentralAt(const std::string& address) const {
    Setting("SQLSERVER", "ADDRESS", address);
    Setting("SQLSERVER", "ADDRESS2", address);
  }
  // The in-store server's address is stored in the local database, in the 変数テーブル row with コード
  // '00004', and not in the settings file.
  void InStoreAt(const std::string& address) const {
    SqliteExec(LocalDatabaseFile(),
               "update 変数テーブル set 変数 = '" + address + "' where コード = '00004';");
  }
  // The FTP port is read from T_ポート管理 in the 認証 catalog; the update changes every row.
  void FtpPort(int port) const {
    SqliteExec(Catalog("認証"), "update T_ポート管理 set FTPPORT = " + std::to_string(port) + ";");
  }
};

// A substring check, because err carries more text around the line being checked.
bool Holds(const std::string& text, const std::string& piece) {
  return text.find(piece) != std::string::npos;
}

TEST_F(ConnectCauseTest, CentralServerRefusedForEveryVerbThatLogsIn) {
  const int port = ClosedLoopbackPort();
  CentralAt("127.0.0.1," + std::to_string(port));
  const std::string line = "the central login failed (127.0.0.1," + std::to_string(port) +
                           ", catalog 認証): connection refused: nothing listens on that port at "
                           "127.0.0.1:" +
                           std::to_string(port) + "; check SQLSERVER/ADDRESS";
  // Each verb that logs in is expected to print the same cause line after "varnel <verb>: " and to
  // exit 1.
  for (const char* verb : {"login-check", "ftp-check", "data-send", "errlog-send"}) {
    CommandRun run = Varnel({verb});
    EXPECT_EQ(run.status, 1) << verb;
    EXPECT_TRUE(Holds(run.err, std::string("varnel ") + verb + ": " + line)) << run.err;
  }
  // The update goes on without the login, saying why.
  CommandRun verup = Varnel({"verup", "MAIN", "--json"});
  EXPECT_TRUE(Holds(verup.err, "varnel verup: " + line)) << verup.err;
}

TEST_F(ConnectCauseTest, CentralServerSilentTimesOutWithinTheBound) {
  // The listener never answers, so only --connect-timeout 2 ends the wait. The 30 s bound is far
  // below the default of 600 s shown on a terminal, so a wait that ignored the option would fail
  // this check.
  SilentListener silent;
  CentralAt("127.0.0.1," + std::to_string(silent.port()));
  const auto start = Clock::now();
  CommandRun run = Varnel({"login-check", "--json", "--connect-timeout", "2"});
  EXPECT_LT(Clock::now() - start, 30s);
  EXPECT_EQ(run.status, 1);
  const auto object = nlohmann::json::parse(run.out);
  EXPECT_EQ(object["result"], "failure");
  EXPECT_EQ(object["problem"]["cause"],
            "no answer, timed out after 2 s at 127.0.0.1:" + std::to_string(silent.port()))
      << run.out;
}

TEST_F(ConnectCauseTest, CentralServerRefusingTheLoginSaysSo) {
  // A server whose login options do not match varnel's credentials: the cause names the refused
  // login and the credentials.ini key to check, and ExpectNoPassword checks that no password
  // appears in the output.
  TdsServer strict(dir_ / "strict", TdsServerOptions{"sa", "not-the-Shops-9", false});
  CentralAt(strict.address());
  CommandRun run = Varnel({"login-check"});
  EXPECT_EQ(run.status, 1);
  EXPECT_TRUE(Holds(run.err, "): login refused at 127.0.0.1:")) << run.err;
  EXPECT_TRUE(Holds(run.err, "check the NinsyoPassword in credentials.ini")) << run.err;
  ExpectNoPassword(run);
}

TEST_F(ConnectCauseTest, InStoreServerCauseIsWhatTheLastAttemptMet) {
  const int port = ClosedLoopbackPort();
  InStoreAt("127.0.0.1," + std::to_string(port));
  // The in-store start-up retries, and the cause it reports is what the last attempt met, with the
  // attempt count of 11.
  CommandRun refused = Varnel({"tax", "1000"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_TRUE(Holds(refused.err, "varnel tax: the start-up failed (in-store server 127.0.0.1," +
                                     std::to_string(port) +
                                     ", catalog borkelSQL): connection refused: nothing listens "
                                     "on that port at 127.0.0.1:" +
                                     std::to_string(port) + ", 11 attempts; check"))
      << refused.err;

  SilentListener silent;
  InStoreAt("127.0.0.1," + std::to_string(silent.port()));
  // Here the timeout is given before the verb in the "=" form, and it is honoured the same way.
  CommandRun timed_out = Varnel({"--connect-timeout=1", "tax", "1000"});
  EXPECT_EQ(timed_out.status, 1);
  EXPECT_TRUE(Holds(timed_out.err, "no answer, timed out after 1 s at 127.0.0.1:" +
                                       std::to_string(silent.port()) + ", 11 attempts"))
      << timed_out.err;

  TdsServer strict(dir_ / "strict", TdsServerOptions{"sa", "not-the-Shops-9", false});
  InStoreAt(strict.address());
  CommandRun login = Varnel({"tax", "1000"});
  EXPECT_EQ(login.status, 1);
  EXPECT_TRUE(Holds(login.err, "login refused at 127.0.0.1:")) << login.err;
  // An in-store login refusal points to InStorePassword, a different key from the central server's
  // NinsyoPassword.
  EXPECT_TRUE(Holds(login.err, "check InStorePassword in credentials.ini")) << login.err;
}

TEST_F(ConnectCauseTest, FtpRefusedAndSilentAreTold) {
  const int port = ClosedLoopbackPort();
  FtpPort(port);
  CommandRun refused = Varnel({"ftp-check"});
  EXPECT_EQ(refused.status, 1);
  // FTP causes name host:port with a colon, and the user, not a catalog.
  EXPECT_TRUE(Holds(refused.err,
                    "varnel ftp-check: the FTP login failed (127.0.0.1:" + std::to_string(port) +
                        " as " + kFtpUser + "): connection refused"))
      << refused.err;

  SilentListener silent;
  FtpPort(silent.port());
  const auto start = Clock::now();
  CommandRun timed_out = Varnel({"ftp-check", "--connect-timeout", "2"});
  EXPECT_LT(Clock::now() - start, 30s);
  EXPECT_EQ(timed_out.status, 1);
  EXPECT_TRUE(Holds(timed_out.err, "(127.0.0.1:" + std::to_string(silent.port()) + " as " +
                                       kFtpUser + "): no answer, timed out after 2 s"))
      << timed_out.err;
}

TEST_F(ConnectCauseTest, TheWaitShowsOnATerminalAndCtrlCEndsIt) {
  SilentListener silent;
  const std::string address = "127.0.0.1," + std::to_string(silent.port());
  CentralAt(address);
  auto run = OnTerminal({"login-check"});
  // The wait line shows the elapsed seconds against the bound, 600 when no --connect-timeout is
  // given; 130 and 143 follow the shell convention of 128 plus the signal number, SIGINT 2 and
  // SIGTERM 15.
  ASSERT_TRUE(run->WaitFor("connecting to central server " + address + " (2 s of 600)"))
      << run->output();
  // Typing the byte 0x03 on the terminal delivers SIGINT to the run.
  run->Type("\x03");
  EXPECT_EQ(run->Finish(), 130) << run->output();
  EXPECT_TRUE(Holds(run->output(),
                    "varnel login-check: interrupted by Ctrl-C (SIGINT): stopped "
                    "while connecting to the central server; nothing was changed"))
      << run->output();

  // The start-up's attempts at the in-store server, as its window counts them.
  InStoreAt(address);
  auto start_up = OnTerminal({"tax", "1000", "--connect-timeout", "1"});
  // For the in-store server the line counts the attempt out of 11, and the seconds restart at 0
  // for each attempt, against a bound of 1.
  ASSERT_TRUE(start_up->WaitFor("connecting to in-store server " + address + " (2/11, 0 s of 1)"))
      << start_up->output();
  ::kill(start_up->pid(), SIGTERM);
  EXPECT_EQ(start_up->Finish(), 143) << start_up->output();
  EXPECT_TRUE(Holds(start_up->output(),
                    "varnel tax: interrupted by SIGTERM: stopped while "
                    "connecting to the in-store server; nothing was changed"))
      << start_up->output();

  // Not on a terminal: no wait lines.
  CommandRun plain = Varnel({"login-check", "--connect-timeout", "1"});
  EXPECT_FALSE(Holds(plain.err, "connecting to")) << plain.err;
}

TEST_F(ConnectCauseTest, AWrongConnectTimeoutIsAUsageError) {
  // Values tried: 0 and 3601 fall just outside 1 to 3600, "x" is not a number, and "-5" is
  // negative; each is a usage error with status 2 and quotes the value it got.
  for (const char* value : {"0", "x", "3601", "-5"}) {
    CommandRun run = Varnel({"--json", "login-check", "--connect-timeout", value});
    EXPECT_EQ(run.status, 2) << value;
    const auto object = nlohmann::json::parse(run.out);
    EXPECT_EQ(object["result"], "usage");
    EXPECT_EQ(object["problem"]["cause"],
              std::string("--connect-timeout: must be a whole number of seconds from 1 to 3600, "
                          "not '") +
                  value + "'");
  }
}

}  // namespace
}  // namespace varnel::testing
