// The command line as a user meets it: help, version, wrong verbs and
// arguments, and what every verb shares (the start-up, --json, the problem
// line before the err.log lines on standard error).
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <regex>

#include "support/err_log.h"
#include "support/loopback_ports.h"
#include "support/odbc_fixture.h"
#include "support/store_fixture.h"
#include "varnel_fixture.h"

namespace varnel::testing {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

const char* const kVerbs[] = {"data-send",   "errlog-delete",   "errlog-send",  "ftp-check",
                              "login-check", "mask-customers",  "nendo",        "netinfo",
                              "release",     "release-journal", "release-undo", "status",
                              "tax",         "verup",           "verup-check"};

using VarnelCommandLineTest = VarnelTest;

TEST_F(VarnelCommandLineTest, HelpListsEveryVerbAndEachVerbHasItsOwn) {
  CommandRun help = Varnel({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("Usage: varnel [OPTIONS] VERB"), std::string::npos) << help.out;
  EXPECT_EQ(help.err, "");
  for (const char* verb : kVerbs) {
    SCOPED_TRACE(verb);
    EXPECT_TRUE(std::regex_search(help.out, std::regex(std::string("\n  ") + verb + " ")));
    CommandRun own = Varnel({verb, "--help"});
    EXPECT_EQ(own.status, 0);
    EXPECT_NE(own.out.find(std::string("Usage: varnel ") + verb), std::string::npos) << own.out;
    EXPECT_NE(own.out.find("--json"), std::string::npos);
  }
  // Help runs nothing: no start-up, no log.
  EXPECT_FALSE(fs::exists(program_ / "err.log"));
}

// One version: the project's, as the log lines stamp it, with the record
// beside it (patch in the revision word, which the stamp shows).
TEST_F(VarnelCommandLineTest, VersionIsTheOneTheLogLinesCarry) {
  CommandRun run = Varnel({"--version"});
  EXPECT_EQ(run.status, 0);
  const std::string version = VARNEL_PROJECT_VERSION;
  const std::string record =
      version.substr(0, version.rfind('.')) + ".0" + version.substr(version.rfind('.'));
  EXPECT_EQ(run.out, "varnel " + version + " (version record " + record + ")\n");

  fs::remove(LocalDatabaseFile());
  Varnel({"nendo"});  // no local database: a logged failure
  ASSERT_FALSE(Logged().empty());
  EXPECT_NE(ErrLogLines(program_.string()).back().find("(" + version + ") - varnel("),
            std::string::npos)
      << ErrLogLines(program_.string()).back();
}

// One line naming the problem in words, then where help is; nothing runs.
TEST_F(VarnelCommandLineTest, UsageErrorsSayTheProblemInOneLineAndWhereHelpIs) {
  struct Case {
    std::vector<std::string> args;
    std::string verb;  // the help named, "" for the command's own
    std::string line;
  } cases[] = {
      {{}, "", "no verb given"},
      {{"frobnicate"}, "", "unknown verb 'frobnicate'"},
      {{"relase"}, "", "unknown verb 'relase'; did you mean 'release'?"},
      {{"rel"},
       "",
       "unknown verb 'rel'; did you mean 'release', 'release-journal' or 'release-undo'?"},
      {{"verup-chekc", "1"}, "", "unknown verb 'verup-chekc'; did you mean 'verup-check'?"},
      {{"--frobnicate"}, "", "unknown option '--frobnicate'"},
      {{"--jsno", "tax"}, "", "unknown option '--jsno'; did you mean '--json'?"},
      {{"tax", "100", "--kidn", "added"}, "tax", "unknown option '--kidn'; did you mean '--kind'?"},
      {{"login-check", "--frobnicate"}, "login-check", "unknown option '--frobnicate'"},
      {{"release-undo", "1", "--replce"},
       "release-undo",
       "unknown option '--replce'; did you mean '--replace'?"},
      {{"login-check", "extra"}, "login-check", "unexpected argument 'extra'"},
      {{"verup-check"},
       "verup-check",
       "missing KIND (1 Galdrin, 2 Hestorn, 3 Brontal, 4 BorkelCTI)"},
      {{"verup-check", "5"}, "verup-check", "KIND: must be 1, 2, 3 or 4, not '5'"},
      {{"verup", "ALL"}, "verup", "CALLER: must be INIT or MAIN, not 'ALL'"},
      {{"tax"}, "tax", "missing AMOUNT (the amount in yen)"},
      {{"tax", "12x"}, "tax", "AMOUNT: '12x' is not a whole number"},
      {{"tax", "100", "--kind", "outside"},
       "tax",
       "--kind: must be included, added or exempt, not 'outside'"},
      {{"release", "--yes", "now"}, "release", "unexpected argument 'now'"},
      {{"release-journal", "0"},
       "release-journal",
       "ID: must be a whole number of at least 1, not '0'"},
      {{"release-journal", "--days", "0"},
       "release-journal",
       "--days: must be a whole number of at least 1 and at most 2147483647, not '0'"},
      {{"release-journal", "--days"}, "release-journal", "--days needs a value"},
      {{"release-journal", "1", "--days", "2"},
       "release-journal",
       "ID and --days cannot be given together"},
      {{"release-undo"}, "release-undo", "missing ID (the entry to undo)"},
      {{"release-undo", "x", "--yes"}, "release-undo", "ID: 'x' is not a whole number"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    CommandRun run = Varnel(c.args);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    const std::string prefix = c.verb.empty() ? "varnel: " : "varnel " + c.verb + ": ";
    const std::string help = c.verb.empty() ? "varnel --help" : "varnel " + c.verb + " --help";
    EXPECT_EQ(run.err, prefix + c.line + "\ntry '" + help + "'\n");
  }
  EXPECT_FALSE(fs::exists(program_ / "err.log"));
}

// --json anywhere on the line, also on a usage error: one object with the
// problem and the words meant.
TEST_F(VarnelCommandLineTest, JsonIsTakenAnywhereAndOnUsageErrors) {
  for (const auto& args :
       std::vector<std::vector<std::string>>{{"--json", "tax", "1000", "--date", "2024/01/01"},
                                             {"tax", "--json", "1000", "--date", "2024/01/01"},
                                             {"tax", "1000", "--date", "2024/01/01", "--json"}}) {
    CommandRun run = Varnel(args);
    EXPECT_EQ(run.status, 0) << run.err;
    Json json = Json::parse(run.out);
    EXPECT_EQ(json["result"], "success");
    EXPECT_EQ(json["tax"], 91);
  }

  CommandRun misspelt = Varnel({"--json", "relase", "--yes"});
  EXPECT_EQ(misspelt.status, 2);
  Json json = Json::parse(misspelt.out);
  EXPECT_EQ(json["verb"], nullptr);
  EXPECT_EQ(json["result"], "usage");
  EXPECT_EQ(json["exit_status"], 2);
  EXPECT_EQ(json["suggestions"], Json::array({"release"}));
  EXPECT_EQ(json["problem"]["cause"], "unknown verb 'relase'");
  EXPECT_EQ(json["problem"]["action"], "try 'varnel --help'");

  CommandRun wrong = Varnel({"release-journal", "0", "--json"});
  EXPECT_EQ(wrong.status, 2);
  json = Json::parse(wrong.out);
  EXPECT_EQ(json["verb"], "release-journal");
  EXPECT_EQ(json["suggestions"], Json::array());
  EXPECT_EQ(json["messages"][0], "ID: must be a whole number of at least 1, not '0'");
}

// Without a local database the start-up fails: a verb that needs it stops
// with varnel's line first (what, where, why, what to do), then the err.log
// lines; one that needs nothing does not start it.
TEST_F(VarnelCommandLineTest, FailedStartUpStopsVerbsThatNeedItAndSaysWhyFirst) {
  fs::remove(LocalDatabaseFile());
  const std::string logged = "varnel(MdbConnect):Accessデータベースが存在しません。";
  struct Case {
    std::vector<std::string> args;
    int status;
    bool started;  // the start-up ran (its line is shown)
    bool stopped;  // the verb did not run (the problem line says why)
  } cases[] = {
      {{"login-check"}, 1, true, true},
      {{"data-send"}, 1, true, true},
      {{"verup", "INIT"}, 1, true, true},
      {{"verup-check", "1"}, 1, true, true},
      {{"tax", "100"}, 1, true, true},
      {{"release", "--yes"}, 1, true, true},
      {{"mask-customers", "--yes"}, 1, true, true},
      // Its lookup needs the local database too: the path once, not a second try.
      {{"nendo"}, 1, true, true},
      {{"errlog-delete", "--yes"}, 0, false, false},
      {{"release-journal"}, 0, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0]);
    CommandRun run = Varnel(c.args);
    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_EQ(run.err.find(logged) != std::string::npos, c.started) << run.err;
    const std::string line = "varnel " + c.args[0] + ": the start-up failed (local database " +
                             LocalDatabaseFile().string() +
                             "): missing; put the shop's local database there (VARNEL_DRIVE_ROOT "
                             "is the drive root), then run 'varnel " +
                             c.args[0] + "' again\n";
    if (c.stopped) {
      EXPECT_TRUE(run.err.starts_with(line)) << run.err;
      EXPECT_EQ(run.out, "");
    } else {
      EXPECT_EQ(run.err.find("the start-up failed"), std::string::npos) << run.err;
    }
  }
  // Nothing reached the servers.
  EXPECT_TRUE(fs::is_empty(Remote("Bak")));
}

// The in-store server refuses: the start-up stops before the shop is read.
// No verb asks about it on a terminal, none sends anything; the line names
// the server, what the last attempt met and the attempts.
TEST_F(VarnelCommandLineTest, NoQuestionAfterAStartUpThatCouldNotReachTheInStoreServer) {
  const std::string server = "127.0.0.1," + std::to_string(ClosedLoopbackPort());
  SqliteExec(LocalDatabaseFile(),
             "update 変数テーブル set 変数 = '" + server + "' where コード = '00004';");
  for (const char* verb : {"release", "mask-customers"}) {
    SCOPED_TRACE(verb);
    auto terminal = OnTerminal({verb});
    EXPECT_EQ(terminal->Finish(), 1);
    const std::string& out = terminal->output();
    EXPECT_EQ(out.find("[y/N]"), std::string::npos) << out;
    EXPECT_NE(out.find(std::string("varnel ") + verb + ": the start-up failed (in-store server " +
                       server +
                       ", catalog borkelSQL): connection refused: nothing listens on "
                       "that port at 127.0.0.1:" +
                       server.substr(server.find(',') + 1) + ", 11 attempts; "),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("varnel(MsdeConnect):DB接続ﾄﾗｲ失敗"), std::string::npos) << out;
  }
  EXPECT_EQ(RowsLeft(InStore(), "元金管理テーブル").size(), 3u);
}

// A start-up that fails after its in-store part (here the shop's name cannot
// be read) lets the release run, as Kelvar's run button does.
TEST_F(VarnelCommandLineTest, ReleaseGoesOnAfterALateStartUpFailure) {
  SqliteExec(LocalDatabaseFile(), "alter table 管理テーブル drop column 会員名;");
  CommandRun run = Varnel({"release", "--yes"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("varnel release: the start-up failed after its in-store part"),
            std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find("varnel(Init):"), std::string::npos) << run.err;
  EXPECT_EQ(RowsLeft(InStore(), "元金管理テーブル").size(), 2u);
}

// The central login finds no login for the shop: the uploads stop, the
// update goes on with the FTP settings of its own row.
TEST_F(VarnelCommandLineTest, FailedLoginStopsVerbsThatNeedItAndShowsWhy) {
  SqliteExec(Catalog("認証"), "delete from T_DB管理;");
  const std::string login = "the central login failed (" + central_->address() +
                            ", catalog 認証): no login for shop " + kShop + " in T_DB管理";
  CommandRun send = Varnel({"data-send"});
  EXPECT_EQ(send.status, 1);
  EXPECT_EQ(send.out, "");
  EXPECT_TRUE(send.err.starts_with("varnel data-send: " + login)) << send.err;
  EXPECT_TRUE(fs::is_empty(Remote("Bak")));

  // The update runs: its own line says how it ended.
  CommandRun update = Varnel({"verup", "INIT"});
  EXPECT_EQ(update.out, "updated: none\nversions: none\n");
  EXPECT_NE(update.err.find(") - VerUpTreat:"), std::string::npos) << update.err;
  EXPECT_NE(update.err.find("varnel verup: " + login), std::string::npos) << update.err;
  EXPECT_NE(update.err.find("varnel verup: going on with the FTP settings of the "
                            "version-management row"),
            std::string::npos)
      << update.err;
}

TEST_F(VarnelCommandLineTest, JsonHoldsTheResultTheValuesAndTheLinesOfThisRunOnly) {
  // A line of an earlier run stays out of this run's output.
  WriteFileBytes(program_ / "err.log", "2024年1月1日0:00:00() - earlier\r\n");
  fs::remove(LocalDatabaseFile());
  CommandRun failed = Varnel({"login-check", "--json"});
  EXPECT_EQ(failed.status, 1);
  auto json = Json::parse(failed.out);
  EXPECT_EQ(json["verb"], "login-check");
  EXPECT_EQ(json["result"], "failure");
  EXPECT_EQ(json["exit_status"], 1);
  ASSERT_EQ(json["log"].size(), 1u) << failed.out;
  EXPECT_NE(json["log"][0].get<std::string>().find("varnel(MdbConnect):"), std::string::npos);
  EXPECT_EQ(json["log"][0], ErrLogLines(program_.string()).back()) << "as err.log holds it";
  EXPECT_EQ(Logged().size(), 2u);
  EXPECT_EQ(json["problem"]["what"], "the start-up failed");
  EXPECT_EQ(json["problem"]["where"], "local database " + LocalDatabaseFile().string());
  EXPECT_EQ(json["problem"]["cause"], "missing");
  EXPECT_EQ(json["messages"].size(), 1u);
}

}  // namespace
}  // namespace varnel::testing
