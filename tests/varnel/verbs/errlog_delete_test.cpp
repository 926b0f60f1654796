// varnel errlog-delete, and a run that waits for another run of the log
// operations on the same program folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>

#include "platform/files/file_lock.h"
#include "platform/text/ansi_codepage.h"
#include "varnel/varnel_fixture.h"

namespace varnel::testing {
namespace {

namespace fs = std::filesystem;

using ErrLogDeleteVerbTest = VarnelTest;

// Only the two Err.Log files are deleted; CTIErr.log in the same folder is kept. Piped "y" is
// refused with status 3, as with mask-customers.
TEST_F(ErrLogDeleteVerbTest, DeletesTheErrorLogsThatExist) {
  Put("c:\\front\\Brontal\\Err.Log", "a");
  Put("c:\\front\\Borkel2\\Err.Log", "b");
  Put("c:\\front\\Borkel2\\CTIErr.log", "kept");
  CommandRun refused = Varnel({"errlog-delete"}, "y\n");
  EXPECT_EQ(refused.status, 3) << "asks like the other destructive verbs";
  EXPECT_TRUE(fs::exists(Local("c:\\front\\Brontal\\Err.Log")));

  CommandRun run = Varnel({"errlog-delete", "--yes"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out,
            "deleted: c:\\front\\Brontal\\Err.Log\ndeleted: c:\\front\\Borkel2\\Err.Log\n");
  EXPECT_FALSE(fs::exists(Local("c:\\front\\Brontal\\Err.Log")));
  EXPECT_FALSE(fs::exists(Local("c:\\front\\Borkel2\\Err.Log")));
  EXPECT_TRUE(fs::exists(Local("c:\\front\\Borkel2\\CTIErr.log")));

  // A run with nothing to delete still exits 0 and prints "deleted: none".
  CommandRun again = Varnel({"errlog-delete", "--yes"});
  EXPECT_EQ(again.status, 0);
  EXPECT_EQ(again.out, "deleted: none\n");
  EXPECT_TRUE(Logged().empty());
}

TEST_F(ErrLogDeleteVerbTest, WaitsWhileAnotherRunHoldsTheLogs) {
  Put("c:\\front\\Brontal\\Err.Log", "a");
  platform::FileLock other;  // another program of the family shipping the logs
  // .ErrLog.lock in the program folder is the lock that errlog-send and errlog-delete both wait
  // on. The ASSERT stops the test unless this lock is really held.
  ASSERT_TRUE(other.Lock((program_ / ".ErrLog.lock").string())) << other.problem();

  auto terminal = OnTerminal({"errlog-delete", "--yes"});
  EXPECT_TRUE(terminal->WaitFor(
      "waiting for another run of errlog-send or errlog-delete on this program folder"))
      << terminal->output();
  // While it waits, the run deletes nothing; it goes on only after Unlock, and then deletes the
  // log and exits 0.
  EXPECT_TRUE(fs::exists(Local("c:\\front\\Brontal\\Err.Log"))) << "nothing done while waiting";
  other.Unlock();
  EXPECT_EQ(terminal->Finish(), 0) << terminal->output();
  EXPECT_FALSE(fs::exists(Local("c:\\front\\Brontal\\Err.Log")));
}

// Deleting logs right after a shipping failed would lose lines never
// shipped: the verb warns, names the failure, and asks.
TEST_F(ErrLogDeleteVerbTest, WarnsWhenTheLastShippingFailed) {
  Put("c:\\front\\Brontal\\Err.Log", "a");
  // As the logger writes it: in the ANSI code page.
  WriteFileBytes(
      program_ / "err.log",
      platform::ToAnsi("2026年12月13日20:00:30(1.0.1) - varnel(ErrLogSend):FTPサーバに接続で"
                       "きませんでした\r\n2026年12月13日20:01:00(1.0.1) - "
                       "varnel(MdbConnect):other\r\n"));
  auto terminal = OnTerminal({"errlog-delete"});
  ASSERT_TRUE(terminal->WaitFor("[y/N] ")) << terminal->output();
  EXPECT_NE(terminal->output().find(
                "varnel errlog-delete: warning: the last log shipping in err.log failed "
                "(2026年12月13日20:00:30 varnel(ErrLogSend):FTPサーバに接続できませんでした): "
                "these logs may hold lines that were never shipped; 'varnel errlog-send' ships "
                "them\r\nDelete c:\\front\\Brontal\\Err.Log? They cannot be got back. [y/N] "),
            std::string::npos)
      << terminal->output();
  // Declining after the warning exits 3 and keeps the log; with --yes and --json the run reports
  // last_shipping.code as "failed" and deletes the log anyway.
  terminal->Type("n\n");
  EXPECT_EQ(terminal->Finish(), 3);
  EXPECT_TRUE(fs::exists(Local("c:\\front\\Brontal\\Err.Log")));

  CommandRun json = Varnel({"errlog-delete", "--yes", "--json"});
  EXPECT_EQ(json.status, 0) << json.err;
  auto object = nlohmann::json::parse(json.out);
  EXPECT_EQ(object["last_shipping"]["code"], "failed");
  EXPECT_EQ(object["deleted"], nlohmann::json::array({"c:\\front\\Brontal\\Err.Log"}));
}

}  // namespace
}  // namespace varnel::testing
