// ExeWakeEnd against stand-in BorkelCTI processes of the machine.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <string>

#include "borkel_cti_fixture.h"
#include "common/verup/exe_wake_end.h"
#include "platform/files/paths.h"
#include "support/child_process.h"
#include "support/err_log.h"
#include "support/store_fixture.h"
#include "support/temp_dir.h"

namespace varnel::testing {
namespace {

namespace fs = std::filesystem;

class ExeWakeEndTest : public ::testing::Test {
 protected:
  // Removes err.log first, so Log() shows only what this test wrote.
  void SetUp() override { RemoveErrLog(platform::ProgramFolder()); }
  static std::vector<std::string> Log() { return ErrLogMessages(platform::ProgramFolder()); }
  pid_t Run(const std::string& file_name) {
    // Each program gets its own numbered folder, so files of the same name can run side by side.
    fs::path program = dir_ / std::to_string(++count_) / file_name;
    InstallProgram(BorkelCtiStandIns::Program(1), program);
    return stand_ins_.Start(program);
  }

  // Constructed first, so the machine-wide lock is held before any program is installed or
  // started.
  BorkelCtiStandIns stand_ins_;
  TempDir dir_;
  int count_ = 0;
};

TEST_F(ExeWakeEndTest, NoneRunningIsFalseAndQuiet) {
  pid_t other = Run("borkelcti.exe");
  // A lowercase file name does not match, so nothing ends and the answer is 0.
  EXPECT_EQ(ExeWakeEnd("BorkelCTI"), 0);
  EXPECT_TRUE(stand_ins_.Running(other));
  EXPECT_TRUE(Log().empty());
}

TEST_F(ExeWakeEndTest, EndsOnlyTheExactNameWhateverTheArgument) {
  pid_t lower = Run("borkelcti.exe");
  pid_t longer = Run("BorkelCTI.exe.old");
  pid_t cti = Run("BorkelCTI.exe");

  // The argument plays no part: the exact name BorkelCTI.exe is ended and -1 returned. The
  // lowercase and longer names keep running.
  EXPECT_EQ(ExeWakeEnd("Galdrin"), -1);
  EXPECT_TRUE(stand_ins_.Ended(cti));
  EXPECT_TRUE(stand_ins_.Running(lower));
  EXPECT_TRUE(stand_ins_.Running(longer));
  EXPECT_TRUE(Log().empty());
}

TEST_F(ExeWakeEndTest, EndsTheFirstInProcessIdOrderOnePerCall) {
  pid_t a = Run("BorkelCTI.exe");
  pid_t b = Run("BorkelCTI");  // a Linux build without the extension
  // Two instances of the name started in either order; the lower id must end first.
  const pid_t first = std::min(a, b), second = std::max(a, b);

  EXPECT_EQ(ExeWakeEnd("BorkelCTI"), -1);
  EXPECT_TRUE(stand_ins_.Ended(first));
  EXPECT_TRUE(stand_ins_.Running(second));
  EXPECT_EQ(ExeWakeEnd("BorkelCTI"), -1);
  EXPECT_TRUE(stand_ins_.Ended(second));
  // With both ended, a third call finds none and returns 0.
  EXPECT_EQ(ExeWakeEnd("BorkelCTI"), 0);
}

}  // namespace
}  // namespace varnel::testing
