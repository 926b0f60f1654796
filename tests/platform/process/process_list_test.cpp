#include "platform/process/process_list.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/process/create_process.h"
#include "support/child_process.h"
#include "support/temp_dir.h"

namespace varnel::platform {
namespace {

namespace fs = std::filesystem;
using testing::ChildProcess;
using testing::InstallProgram;

// A copy of sleep under a name no other process of the machine carries.
class ProcessListTest : public ::testing::Test {
 protected:
  fs::path Program(const std::string& stem) {
    fs::path path = dir_ / (stem + "-" + std::to_string(::getpid()) + ".exe");
    InstallProgram("/bin/sleep", path);
    return path;
  }
  // The entry of a process in the list, or nothing.
  static std::optional<ProcessEntry> Find(int pid) {
    for (const ProcessEntry& p : ProcessList()) {
      if (p.ProcessID == pid) return p;
    }
    return std::nullopt;
  }

  testing::TempDir dir_;
};

TEST_F(ProcessListTest, ListsRunningProcessesInIdOrderWithTheirFileNames) {
  const fs::path program = Program("varnel-probe");
  ChildProcess child(program, {"60"});
  // The child's name is its own once it has run its program.
  for (int i = 0; i < 200 && ProcessCaption(child.pid()) != program.filename().string(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }

  const std::vector<ProcessEntry> list = ProcessList();
  EXPECT_TRUE(std::is_sorted(list.begin(), list.end(), [](const auto& a, const auto& b) {
    return a.ProcessID < b.ProcessID;
  }));
  EXPECT_TRUE(std::adjacent_find(list.begin(), list.end(), [](const auto& a, const auto& b) {
                return a.ProcessID == b.ProcessID;
              }) == list.end());
  auto entry = Find(child.pid());
  ASSERT_TRUE(entry.has_value());
  EXPECT_EQ(entry->Caption, program.filename().string());
  // The name is the whole file name, longer than the kernel's own 15 bytes.
  EXPECT_GT(entry->Caption.size(), 15u);
  auto self = Find(::getpid());
  ASSERT_TRUE(self.has_value());
  EXPECT_EQ(self->Caption, "test_platform");
}

TEST_F(ProcessListTest, AProgramReplacedWhileItRunsKeepsItsName) {
  const fs::path program = Program("varnel-replaced");
  ChildProcess child(program, {"60"});
  for (int i = 0; i < 200 && ProcessCaption(child.pid()) != program.filename().string(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  fs::remove(program);
  EXPECT_EQ(ProcessCaption(child.pid()), program.filename().string());
}

TEST_F(ProcessListTest, EndedProcessesAreNotListed) {
  ChildProcess child(Program("varnel-ended"), {"60"});
  ASSERT_EQ(::kill(child.pid(), SIGKILL), 0);
  // Ended but not yet collected by its parent: no longer running.
  for (int i = 0; i < 200 && ProcessCaption(child.pid()); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_FALSE(ProcessCaption(child.pid()).has_value());
  EXPECT_FALSE(Find(child.pid()).has_value());
  ASSERT_TRUE(child.WaitEnded());
  EXPECT_FALSE(ProcessCaption(child.pid()).has_value());
}

// A process found in the list is opened by its id (it need not be our
// child) and ended through the handle.
TEST_F(ProcessListTest, AnOpenedProcessIsEndedWithoutWaiting) {
  ChildProcess child(Program("varnel-terminated"), {"60"});
  ProcessHandle handle = OpenProcess(child.pid());
  ASSERT_TRUE(handle);
  std::int32_t code = 0;
  EXPECT_FALSE(GetExitCodeProcess(handle.get(), code));
  EXPECT_EQ(WaitForSingleObject(handle.get(), 0), kWaitTimeout);
  EXPECT_TRUE(TerminateProcess(handle.get(), 0));
  EXPECT_EQ(WaitForSingleObject(handle.get(), 10000), kWaitObject0);
  ASSERT_TRUE(child.WaitEnded());
  ASSERT_TRUE(WIFSIGNALED(child.status()));
  EXPECT_EQ(WTERMSIG(child.status()), SIGKILL);
  // Once that process has gone, nothing is reached through the handle,
  // whoever has the id now.
  EXPECT_FALSE(TerminateProcess(handle.get(), 0));
  EXPECT_FALSE(OpenProcess(0));
  EXPECT_FALSE(OpenProcess(-1));
}

}  // namespace
}  // namespace varnel::platform
