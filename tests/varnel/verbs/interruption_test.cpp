// Ctrl-C and SIGTERM stop a run of varnel at a safe point: the masking of a
// large customer master between its transactions, and the wait for another
// run's lock. The run says how far it got, logs one line and exits 130/143.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <regex>
#include <thread>

#include "platform/files/file_lock.h"
#include "support/child_process.h"
#include "support/customer_master.h"
#include "support/odbc_fixture.h"
#include "support/store_fixture.h"
#include "varnel/varnel_fixture.h"

namespace varnel::testing {
namespace {

using namespace std::chrono_literals;

constexpr int kCustomers = 100000;

class InterruptionTest : public VarnelTest {
 protected:
  void SetUp() override {
    VarnelTest::SetUp();
    SqliteExec(LocalDatabaseFile(),
               CustomerMasterTable() +
                   ";WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                   std::to_string(kCustomers) +
                   ") INSERT INTO 顧客マスタ (顧客コード, 氏名, 住所１, 電話番号)"
                   " SELECT printf('C%06d', i), '山田', '東京都', '03-1234-5678' FROM n;");
  }

  long Count(const std::string& where) const {
    return std::stol(
        SqliteQuery(LocalDatabaseFile(), "select count(*) from 顧客マスタ where " + where)[0][0]);
  }

  // Customers masked by the committed transactions of a run going on; 0
  // while the writer holds the file.
  long MaskedSoFar() const {
    try {
      return Count("住所１ = 'XXXXXXXXXX'");
    } catch (...) {
      return 0;
    }
  }

  // The database is whole, and every customer is masked entirely or not at
  // all, in whole transactions; returns how many are masked.
  long CheckMaskedGroups() const {
    EXPECT_EQ(SqliteQuery(LocalDatabaseFile(), "pragma integrity_check")[0][0], "ok");
    const long masked = Count("住所１ = 'XXXXXXXXXX'");
    EXPECT_EQ(Count("電話番号 = 'XXXX-XX-XXXX'"), masked);
    EXPECT_EQ(Count("住所１ = 'XXXXXXXXXX' and 電話番号 = 'XXXX-XX-XXXX'"), masked);
    EXPECT_EQ(masked % 1000, 0) << "a transaction was torn";
    return masked;
  }

  // The one line of the stop in err.log.
  void ExpectOneLoggedLine(const std::string& text) const {
    const auto lines = Logged();
    ASSERT_EQ(lines.size(), 1u) << (lines.empty() ? "" : lines.back());
    EXPECT_NE(lines[0].find(text), std::string::npos) << lines[0];
  }
};

TEST_F(InterruptionTest, CtrlCStopsTheMaskingBetweenTransactions) {
  auto run = OnTerminal({"mask-customers", "--yes"});
  // Under way once the first transaction is committed; the terminal is read
  // meanwhile so that its output never holds the run back.
  const auto deadline = std::chrono::steady_clock::now() + 120s;
  while (MaskedSoFar() == 0) {
    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << run->output();
    run->WaitFor("\n(never)", 20ms);
  }
  run->Type("\x03");
  EXPECT_EQ(run->Finish(), 130) << run->output();

  const long masked = CheckMaskedGroups();
  EXPECT_GT(masked, 0);
  EXPECT_LT(masked, kCustomers);
  const std::string said = "interrupted by Ctrl-C (SIGINT): masked " + std::to_string(masked) +
                           " of 100000 customers; the rest is masked by the next run";
  EXPECT_NE(run->output().find("varnel mask-customers: " + said), std::string::npos)
      << run->output();
  ExpectOneLoggedLine("varnel(mask-customers):" + said);

  // The next run masks the rest.
  CommandRun next = Varnel({"mask-customers", "--yes"});
  EXPECT_EQ(next.status, 0) << next.err;
  EXPECT_EQ(Count("住所１ = 'XXXXXXXXXX'"), kCustomers);
}

TEST_F(InterruptionTest, SigtermStopsTheMaskingAndSaysSoInJson) {
  const pid_t pid = Start({"mask-customers", "--yes", "--json"}, "term");
  // Under way once the first transaction is committed.
  const auto deadline = std::chrono::steady_clock::now() + 120s;
  while (MaskedSoFar() == 0) {
    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the masking never began";
    std::this_thread::sleep_for(20ms);
  }
  ::kill(pid, SIGTERM);
  CommandRun run = Finish(pid, "term");
  EXPECT_EQ(run.status, 143) << run.err;

  const long masked = CheckMaskedGroups();
  EXPECT_LT(masked, kCustomers);
  const auto object = nlohmann::json::parse(run.out);
  EXPECT_EQ(object["result"], "interrupted");
  EXPECT_EQ(object["exit_status"], 143);
  EXPECT_EQ(object["rows"], masked);
  EXPECT_EQ(object["problem"]["what"], "interrupted by SIGTERM");
  EXPECT_EQ(object["problem"]["cause"],
            "masked " + std::to_string(masked) + " of 100000 customers");
  EXPECT_EQ(object["problem"]["action"], "the rest is masked by the next run");
  ExpectOneLoggedLine("interrupted by SIGTERM: masked ");

  // The object follows the schema of every verb's output.
  const std::filesystem::path output = dir_ / "interrupted.json";
  WriteFileBytes(output, run.out);
  EXPECT_EQ(
      CommandOutput(
          {"/usr/bin/python3",
           (std::filesystem::path(VARNEL_SOURCE_DIR) / "tests/varnel/fixtures/validate_json.py")
               .string(),
           (std::filesystem::path(VARNEL_SOURCE_DIR) / "src/varnel/varnel-output.schema.json")
               .string(),
           output.string()}),
      "");
}

TEST_F(InterruptionTest, TheWaitForAnotherRunsLockEnds) {
  platform::FileLock held;
  ASSERT_TRUE(held.Lock((program_ / ".KokyakuEdit.lock").string()));

  auto run = OnTerminal({"mask-customers", "--yes"});
  ASSERT_TRUE(run->WaitFor("waiting for another run of mask-customers")) << run->output();
  run->Type("\x03");
  EXPECT_EQ(run->Finish(), 130) << run->output();
  EXPECT_NE(run->output().find("varnel mask-customers: interrupted by Ctrl-C (SIGINT): nothing "
                               "was masked; run it again"),
            std::string::npos)
      << run->output();
  EXPECT_EQ(Count("住所１ = 'XXXXXXXXXX'"), 0);
  ExpectOneLoggedLine("interrupted by Ctrl-C (SIGINT): nothing was masked");

  const pid_t pid = Start({"mask-customers", "--yes"}, "term");
  std::this_thread::sleep_for(500ms);  // at the lock by now, or soon
  ::kill(pid, SIGTERM);
  EXPECT_EQ(Finish(pid, "term").status, 143);
  EXPECT_EQ(Count("住所１ = 'XXXXXXXXXX'"), 0);
}

}  // namespace
}  // namespace varnel::testing
