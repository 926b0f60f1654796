// The command line as a user meets it: help, version, wrong verbs and
// arguments, and what every verb shares (the start-up, --json, the err.log
// lines on standard error).
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <regex>

#include "support/err_log.h"
#include "support/odbc_fixture.h"
#include "support/store_fixture.h"
#include "varnel_fixture.h"

namespace varnel::testing {
namespace {

namespace fs = std::filesystem;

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

TEST_F(VarnelCommandLineTest, WrongVerbsAndArgumentsPrintTheUsageAndExit2) {
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"frobnicate"},
      {"login-check", "--frobnicate"},
      {"login-check", "extra"},
      {"verup-check"},
      {"verup-check", "5"},
      {"verup", "ALL"},
      {"tax"},
      {"tax", "12x"},
      {"tax", "100", "--kind", "outside"},
      {"release", "--yes", "now"},
      {"release-journal", "0"},
      {"release-journal", "--days", "0"},
      {"release-journal", "1", "--days", "2"},
      {"release-undo"},
      {"release-undo", "x", "--yes"},
  };
  for (const auto& args : cases) {
    SCOPED_TRACE(args.empty() ? "(nothing)" : args[0] + (args.size() > 1 ? " " + args[1] : ""));
    CommandRun run = Varnel(args);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find("Usage: varnel"), std::string::npos) << run.err;
  }
  EXPECT_FALSE(fs::exists(program_ / "err.log"));
}

// Without a local database the start-up fails: a verb that needs it stops
// with a note, one that runs after it gently goes on, one that needs nothing
// does not start it.
TEST_F(VarnelCommandLineTest, FailedStartUpStopsVerbsThatNeedItAndShowsWhy) {
  fs::remove(LocalDatabaseFile());
  struct Case {
    std::vector<std::string> args;
    int status;
    bool started;  // the start-up ran (its line is shown)
    bool stopped;  // the verb did not run (a note says why)
  } cases[] = {
      {{"login-check"}, 1, true, true},       {{"data-send"}, 1, true, true},
      {{"verup", "INIT"}, 1, true, true},     {{"verup-check", "1"}, 1, true, true},
      {{"tax", "100"}, 1, true, true},        {{"errlog-delete"}, 0, true, false},
      {{"release-journal"}, 0, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0]);
    CommandRun run = Varnel(c.args);
    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_EQ(
        run.err.find("varnel(MdbConnect):Accessデータベースが存在しません。") != std::string::npos,
        c.started)
        << run.err;
    EXPECT_EQ(run.err.find("the start-up failed (see the err.log lines above); " + c.args[0] +
                           " needs the shop's settings") != std::string::npos,
              c.stopped)
        << run.err;
    if (c.stopped) {
      EXPECT_EQ(run.out, "");
    }
  }
  // Nothing reached the servers.
  EXPECT_TRUE(fs::is_empty(Remote("Bak")));
}

// The central login finds no login for the shop: the uploads stop, the
// update goes on with the FTP settings of its own row.
TEST_F(VarnelCommandLineTest, FailedLoginStopsVerbsThatNeedItAndShowsWhy) {
  SqliteExec(Catalog("認証"), "delete from T_DB管理;");
  CommandRun send = Varnel({"data-send"});
  EXPECT_EQ(send.status, 1);
  EXPECT_EQ(send.out, "");
  EXPECT_NE(send.err.find("varnel data-send: the central login found no login for shop " +
                          std::string(kShop)),
            std::string::npos)
      << send.err;
  EXPECT_TRUE(fs::is_empty(Remote("Bak")));

  // The update runs: its own line says how it ended.
  CommandRun update = Varnel({"verup", "INIT"});
  EXPECT_EQ(update.out, "updated: none\nversions: none\n");
  EXPECT_NE(update.err.find(") - VerUpTreat:"), std::string::npos) << update.err;
  EXPECT_NE(update.err.find("varnel verup: the central login found no login for shop " +
                            std::string(kShop) +
                            "\nvarnel verup: going on with the FTP settings of the "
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
  auto json = nlohmann::json::parse(failed.out);
  EXPECT_EQ(json["verb"], "login-check");
  EXPECT_EQ(json["result"], "failure");
  EXPECT_EQ(json["exit_status"], 1);
  ASSERT_EQ(json["log"].size(), 1u) << failed.out;
  EXPECT_NE(json["log"][0].get<std::string>().find("varnel(MdbConnect):"), std::string::npos);
  EXPECT_EQ(json["log"][0], ErrLogLines(program_.string()).back()) << "as err.log holds it";
  EXPECT_EQ(Logged().size(), 2u);
  EXPECT_EQ(json["messages"].size(), 1u);
}

}  // namespace
}  // namespace varnel::testing
