#include "common/state/operation_lock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <optional>
#include <thread>
#include <vector>

#include "common/state/progress.h"
#include "support/program_folder.h"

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
  std::optional<OperationLock> first(std::in_place, "ErrLog");
  std::atomic<bool> second_ran = false;
  std::thread second([&] {
    OperationLock lock("ErrLog");
    second_ran = true;
  });
  std::this_thread::sleep_for(300ms);
  EXPECT_FALSE(second_ran) << "the second run went on while the first held the lock";
  {
    OperationLock other("MDBDataSend");  // another operation does not wait
  }
  first.reset();
  second.join();
  EXPECT_TRUE(second_ran);
  EXPECT_EQ(waited_, std::vector<std::string>{"ErrLog"});
}

TEST_F(OperationLockTest, WithoutALockFileTheOperationRunsAlone) {
  // A folder where the lock file would go: no lock can be taken there.
  std::filesystem::create_directory(folder_ / ".VerUpTreat.lock");
  OperationLock first("VerUpTreat");
  OperationLock second("VerUpTreat");  // would wait forever if the first held a lock
  EXPECT_TRUE(waited_.empty());
}

}  // namespace
}  // namespace varnel::testing
