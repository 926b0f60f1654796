// The JSON output of every verb in its main outcomes (success, failure,
// usage, refused) against the documented schema, checked by a JSON Schema
// validator (python3-jsonschema), with each result's fixed exit status.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>

#include "support/child_process.h"
#include "support/customer_master.h"
#include "support/loopback_ports.h"
#include "support/odbc_fixture.h"
#include "support/store_fixture.h"
#include "varnel_fixture.h"

namespace varnel::testing {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

// One schema file serves both tests: the validator checks outputs against it, and
// EveryVerbHasItsDefinition reads its definitions.
const fs::path kSchema = fs::path(VARNEL_SOURCE_DIR) / "src/varnel/varnel-output.schema.json";

// Expect looks results up with at(), so a result name missing from this map throws instead of
// passing.
const std::map<std::string, int> kExitStatus = {
    {"success", 0}, {"failure", 1}, {"usage", 2}, {"refused", 3}};

// Outputs build up over a test's Expect calls; Validate then checks all of them in a single
// validator run.
class JsonSchemaTest : public VarnelTest {
 protected:
  // Runs varnel with --json, checks the result and its exit status, and
  // keeps the output for the validator.
  void Expect(std::vector<std::string> args, const std::string& result) {
    // args is a copy, so adding --json at the end leaves the caller's vector unchanged.
    args.push_back("--json");
    std::string line;
    for (const std::string& arg : args) line += " " + arg;
    SCOPED_TRACE("varnel" + line);
    const CommandRun run = Varnel(args);
    // Numbering files by the count kept so far gives each output its own file in the test folder.
    const fs::path file = dir_ / ("output" + std::to_string(outputs_.size()) + ".json");
    // The output is written and kept before any check, so even a run that fails its checks still
    // reaches the validator.
    WriteFileBytes(file, run.out);
    outputs_.push_back(file.string());
    // The command line stands in for the file path in Validate's text, so a schema failure names
    // the command that produced it.
    names_[file.string()] = "varnel" + line;
    EXPECT_EQ(run.status, kExitStatus.at(result)) << run.err;
    // Parsing with exceptions off returns a discarded value for text that is not JSON; the ASSERT
    // then ends only this Expect call.
    const Json json = Json::parse(run.out, nullptr, false);
    ASSERT_FALSE(json.is_discarded()) << run.out << run.err;
    EXPECT_EQ(json.value("result", ""), result) << run.out << run.err;
    // Only the first word of a succeeding run is recorded; the final loop of
    // EveryVerbsOutputFollowsTheSchema uses this to require a success from each verb.
    if (result == "success" && !args.empty()) succeeded_.insert(args[0]);
  }

  // What the validator says of every output kept: nothing when all follow
  // the schema.
  std::string Validate() const {
    // The validator takes the schema first, then every kept output path.
    std::vector<std::string> argv = {
        "/usr/bin/python3",
        (fs::path(VARNEL_SOURCE_DIR) / "tests/varnel/fixtures/validate_json.py").string(),
        kSchema.string()};
    argv.insert(argv.end(), outputs_.begin(), outputs_.end());
    std::string said = CommandOutput(argv);
    // Only files kept by Expect have names, so files added directly, as in
    // TheValidatorCatchesBrokenOutput, keep their raw paths in the text.
    for (const auto& [file, name] : names_) {
      said = std::regex_replace(said, std::regex(file), name);
    }
    return said;
  }

  std::vector<std::string> outputs_;
  std::map<std::string, std::string> names_;
  std::set<std::string> succeeded_;
};

// The verbs of the help, each with a definition in the schema.
TEST_F(JsonSchemaTest, EveryVerbHasItsDefinition) {
  const std::string help = Varnel({"--help"}).out;
  std::set<std::string> verbs;
  // Verbs are taken from the help lines indented by two spaces, the form command_line_test also
  // matches.
  const std::regex verb("\n  ([a-z][a-z-]+) ");
  for (auto it = std::sregex_iterator(help.begin(), help.end(), verb); it != std::sregex_iterator();
       ++it) {
    verbs.insert((*it)[1]);
  }
  const Json schema = Json::parse(ReadFileBytes(kSchema));
  std::set<std::string> defined;
  for (const auto& [name, definition] : schema["$defs"]["verbs"].items()) defined.insert(name);
  EXPECT_EQ(defined, verbs);
  std::set<std::string> dispatched;
  // Each allOf rule whose then refers into the verb definitions counts as dispatching to that
  // verb; substr(14) strips the 14-character prefix "#/$defs/verbs/".
  for (const Json& rule : schema["allOf"]) {
    if (rule.contains("then") && rule["then"].contains("$ref")) {
      const std::string ref = rule["then"]["$ref"];
      if (ref.starts_with("#/$defs/verbs/")) dispatched.insert(ref.substr(14));
    }
  }
  EXPECT_EQ(dispatched, verbs) << "each definition applies to its verb";
}

TEST_F(JsonSchemaTest, EveryVerbsOutputFollowsTheSchema) {
  // A shop where every verb can succeed.
  Put("c:\\front\\data\\borkel.dat", "shop data");
  Put("c:\\front\\Brontal\\BrontalPro.ini", "[Init]\r\nCycle=20\r\n");
  Put("c:\\front\\Brontal\\Err.Log", "a line\r\n");
  SqliteExec(LocalDatabaseFile(), CustomerMasterTable());
  SqliteExec(LocalDatabaseFile(),
             "insert into 顧客マスタ (顧客コード, 住所１) values ('C1', '東京都');"
             "alter table 管理テーブル add column 年度開始日 text;"
             "alter table 管理テーブル add column 年度終了日 text;"
             "update 管理テーブル set 年度 = '2023', 年度開始日 = '2023/04/01',"
             " 年度終了日 = '2024/03/31';");

  for (const char* verb : {"data-send", "errlog-send", "ftp-check", "login-check", "nendo",
                           "netinfo", "verup-check", "release-journal"}) {
    std::vector<std::string> args = {verb};
    // verup-check needs a KIND; 1 is one of the accepted values.
    if (std::string(verb) == "verup-check") args.push_back("1");
    Expect(args, "success");
  }
  Expect({"data-send", "--lzh"}, "success");
  Expect({"tax", "1000", "--kind", "added"}, "success");
  Expect({"verup", "INIT"}, "success");
  Expect({"mask-customers", "--yes"}, "success");
  // Without --yes and with no terminal, a confirming verb is refused (exit status 3) rather than
  // asking.
  Expect({"mask-customers"}, "refused");  // no terminal
  Expect({"release"}, "refused");
  Expect({"release", "--yes"}, "success");
  // The order matters: the later journal and undo calls use the entries these releases leave, and
  // a second undo of entry 1 is refused.
  Expect({"release", "--yes"}, "success");  // nothing left to release
  Expect({"release-journal", "--days", "1"}, "success");
  Expect({"release-journal", "1"}, "success");
  Expect({"release-journal", "9"}, "failure");
  Expect({"release-undo", "1"}, "refused");
  Expect({"release-undo", "1", "--yes"}, "success");
  Expect({"release-undo", "1", "--yes"}, "refused");  // undone already
  Expect({"release-undo", "9", "--yes"}, "failure");
  Expect({"errlog-delete"}, "refused");
  Expect({"errlog-delete", "--yes"}, "success");

  // Usage errors, of the command and of each verb.
  Expect({}, "usage");
  Expect({"relase"}, "usage");
  for (const std::string verb :
       {"data-send", "errlog-delete", "errlog-send", "ftp-check", "login-check", "mask-customers",
        "nendo", "netinfo", "release", "release-journal", "release-undo", "status", "tax", "verup",
        "verup-check"}) {
    // An unknown option gives the usage result for every verb, status included.
    Expect({verb, "--frobnicate"}, "usage");
  }
  Expect({"tax", "x"}, "usage");

  // The central server refuses: what logs in fails.
  const std::string closed = "127.0.0.1," + std::to_string(ClosedLoopbackPort());
  // Both central addresses point at a closed port, so every verb that logs in fails.
  Setting("SQLSERVER", "ADDRESS", closed);
  Setting("SQLSERVER", "ADDRESS2", closed);
  for (const char* verb : {"data-send", "errlog-send", "ftp-check", "login-check"}) {
    Expect({verb}, "failure");
  }
  Expect({"verup", "MAIN"}, "failure");
  Expect({"verup-check", "2"}, "failure");
  Expect({"status"}, "failure");

  // No local database: the start-up fails.
  fs::remove(LocalDatabaseFile());
  Expect({"tax", "100"}, "failure");
  Expect({"nendo"}, "failure");
  Expect({"release", "--yes"}, "failure");
  Expect({"mask-customers", "--yes"}, "failure");

  // An empty text means every kept output follows the schema.
  EXPECT_EQ(Validate(), "");
  // status is left out because here it is only run against the refusing server.
  for (const char* verb : {"data-send", "errlog-delete", "errlog-send", "ftp-check", "login-check",
                           "mask-customers", "nendo", "netinfo", "release", "release-journal",
                           "release-undo", "tax", "verup", "verup-check"}) {
    EXPECT_TRUE(succeeded_.contains(verb)) << verb << " never succeeded here";
  }
}

// The validator catches what the schema forbids: a number as text, a
// message beside the messages, a result with another exit status.
TEST_F(JsonSchemaTest, TheValidatorCatchesBrokenOutput) {
  // Each text breaks one rule: ftp_port as text, a message beside the messages, and a refused
  // result with exit status 2.
  const std::vector<std::string> broken = {
      R"({"verb":"login-check","result":"success","exit_status":0,"server":"S","database":"D",)"
      R"("ftp_port":"2121","log":[],"messages":[]})",
      R"({"verb":"release-undo","result":"refused","exit_status":3,"message":"m",)"
      R"("problem":{"what":"w","where":null,"cause":"c","action":null},"log":[],"messages":[]})",
      R"({"verb":"release","result":"refused","exit_status":2,)"
      R"("problem":{"what":"w","where":null,"cause":"c","action":null},"log":[],"messages":[]})",
  };
  for (const std::string& text : broken) {
    // These files are not given names, so the validator's text shows their paths, which the check
    // below looks for.
    const fs::path file = dir_ / ("broken" + std::to_string(outputs_.size()) + ".json");
    WriteFileBytes(file, text);
    outputs_.push_back(file.string());
  }
  const std::string said = Validate();
  for (const std::string& file : outputs_) {
    // A file the validator accepts is missing from its text, so this fails for any broken output
    // that passes.
    EXPECT_NE(said.find(file + ": "), std::string::npos) << file << " passed:\n" << said;
  }
}

}  // namespace
}  // namespace varnel::testing
