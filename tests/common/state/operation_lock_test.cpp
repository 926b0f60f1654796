/*
 * Tests OperationLock, which holds a named lock for the lifetime of the object. A second lock of
 * the same name blocks until the first is destroyed and reports a kWaiting progress step naming
 * the operation, while a lock with another name does not block. A lock file that cannot be opened
 * raises an error whose description names the file and the reason. The progress hook installed in
 * SetUp collects the waited-for names, and TearDown removes it.
 */
#include "common/state/operation_lock.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <thread>
#include <vector>

#include "common/state/progress.h"
#include "support/file_modes.h"
#include "support/program_folder.h"
#include "support/raised_error.h"

namespace varnel::testing {
namespace {

using namespace std::chrono_literals;

class OperationLockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetProgressHook([this](const Progress& p) {
      if (p.step == ProgressStep::kWaiting) waited_.push_back(std::string(p.item));
    });
  }
  void TearDown() override { SetProgressHook(nullptr); }

  ProgramFolder folder_;
  std::vector<std::string> waited_;  // written by the second run's thread only
};

TEST_F(OperationLockTest, SecondRunOfAnOperationWaitsForTheFirst) {
  // Held in an optional so the first lock can be released at a chosen moment with reset().
  std::optional<OperationLock> first(std::in_place, "ErrLog");
  std::atomic<bool> second_ran = false;
  std::thread second([&] {
    OperationLock lock("ErrLog");
    second_ran = true;
  });
  // The pause gives the second thread time to reach its lock; had it not blocked, second_ran would
  // already be true.
  std::this_thread::sleep_for(300ms);
  EXPECT_FALSE(second_ran) << "the second run went on while the first held the lock";
  {
    // If a different name also blocked, this line would wait forever while ErrLog is held.
    OperationLock other("MDBDataSend");  // another operation does not wait
  }
  first.reset();
  second.join();
  EXPECT_TRUE(second_ran);
  // Exactly one waiting report, from the second run, naming the operation it waited on.
  EXPECT_EQ(waited_, std::vector<std::string>{"ErrLog"});
}

// A lock that cannot be taken stops the operation, naming the file and why:
// running without it would let two runs work on the same files.
TEST_F(OperationLockTest, ALockThatCannotBeTakenStopsTheOperation) {
  struct Case {
    const char* what;
    std::function<void(const std::filesystem::path&)> make;
    const char* why;
  } cases[] = {
      {"a folder in the way", [](const auto& p) { std::filesystem::create_directory(p); },
       "Is a directory"},
      {"a lock file of another account that the group may not open",
       [](const auto& p) {
         WriteFileBytes(p, "");
         // Changing the owner to uid 64101 needs privilege; ASSERT ends the case if that fails.
         // The expected description quotes this owner, group 64100 and mode 0600.
         ASSERT_EQ(::chown(p.c_str(), 64101, 64100), 0);
         ::chmod(p.c_str(), 0600);
       },
       "Permission denied: the file (owner uid 64101, group 64100, mode 0600)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The lock file for operation VerUpTreat is ".VerUpTreat.lock" in the program folder; anything
    // left at that path from the previous case is removed first.
    const std::filesystem::path file = folder_ / ".VerUpTreat.lock";
    std::filesystem::remove_all(file);
    c.make(file);
    platform::Error e(0, "", "");
    {
      WithoutFileModeOverride guard;
      e = ErrorOf([] { OperationLock lock("VerUpTreat"); });
    }
    EXPECT_NE(e.Description().find(file.string() + ": " + c.why), std::string::npos)
        << e.Description();
  }
  // Neither failing case reported waiting, since the lock attempt failed rather than blocked.
  EXPECT_TRUE(waited_.empty());
}

}  // namespace
}  // namespace varnel::testing
