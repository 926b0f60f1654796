// varnel errlog-delete, and a run that waits for another run of the log
// operations on the same program folder.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/files/file_lock.h"
#include "varnel/varnel_fixture.h"

namespace varnel::testing {
namespace {

namespace fs = std::filesystem;

using ErrLogDeleteVerbTest = VarnelTest;

TEST_F(ErrLogDeleteVerbTest, DeletesTheErrorLogsThatExist) {
  Put("c:\\front\\Brontal\\Err.Log", "a");
  Put("c:\\front\\Borkel2\\Err.Log", "b");
  Put("c:\\front\\Borkel2\\CTIErr.log", "kept");
  CommandRun run = Varnel({"errlog-delete"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out,
            "deleted: c:\\front\\Brontal\\Err.Log\ndeleted: c:\\front\\Borkel2\\Err.Log\n");
  EXPECT_FALSE(fs::exists(Local("c:\\front\\Brontal\\Err.Log")));
  EXPECT_FALSE(fs::exists(Local("c:\\front\\Borkel2\\Err.Log")));
  EXPECT_TRUE(fs::exists(Local("c:\\front\\Borkel2\\CTIErr.log")));

  CommandRun again = Varnel({"errlog-delete"});
  EXPECT_EQ(again.status, 0);
  EXPECT_EQ(again.out, "deleted: none\n");
  EXPECT_TRUE(Logged().empty());
}

TEST_F(ErrLogDeleteVerbTest, WaitsWhileAnotherRunHoldsTheLogs) {
  Put("c:\\front\\Brontal\\Err.Log", "a");
  platform::FileLock other;  // another program of the family shipping the logs
  ASSERT_TRUE(other.Lock((program_ / ".ErrLog.lock").string())) << other.problem();

  auto terminal = OnTerminal({"errlog-delete"});
  EXPECT_TRUE(terminal->WaitFor(
      "waiting for another run of errlog-send or errlog-delete on this program folder"))
      << terminal->output();
  EXPECT_TRUE(fs::exists(Local("c:\\front\\Brontal\\Err.Log"))) << "nothing done while waiting";
  other.Unlock();
  EXPECT_EQ(terminal->Finish(), 0) << terminal->output();
  EXPECT_FALSE(fs::exists(Local("c:\\front\\Brontal\\Err.Log")));
}

}  // namespace
}  // namespace varnel::testing
