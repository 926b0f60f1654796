/*
 * Checks that Shell starts a probe script, written where MapPath puts a Windows-style folder,
 * which records its /proc stat and the targets of its three standard streams and then sleeps. The
 * started process must have another parent and session, all streams on /dev/null, and must not be
 * a child this process can wait for. A missing file raises file-not-found and a non-executable one
 * permission-denied. TearDown ends the started process through a handle opened by its pid.
 */
#include "platform/process/shell.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>

#include "platform/files/paths.h"
#include "platform/process/create_process.h"
#include "platform/runtime/error.h"
#include "support/raised_error.h"
#include "support/temp_dir.h"

namespace varnel::platform {
namespace {

namespace fs = std::filesystem;
using testing::ReadFileBytes;
using testing::WriteFileBytes;

// A program that notes, beside itself, how it was started, then waits.
constexpr char kProbe[] =
    "#!/bin/sh\n"
    "dir=$(dirname \"$0\")\n"
    "streams=$(readlink /proc/$$/fd/0 /proc/$$/fd/1 /proc/$$/fd/2)\n"
    "{ cat /proc/$$/stat; echo \"$streams\"; } > \"$dir/started.tmp\"\n"
    "mv \"$dir/started.tmp\" \"$dir/started\"\n"
    "exec sleep 60\n";

// Field 4 is the parent pid and field 6 the session id; the loop reads fields 3 through number and
// keeps the last, so number 4 reads two words, and rfind skips any ')' inside the name.
long Field(const std::string& stat, int number) {
  // Fields after the name, which ends at the last ")": state is field 3.
  std::istringstream rest(stat.substr(stat.rfind(')') + 2));
  std::string word;
  for (int i = 3; i <= number; ++i) rest >> word;
  return std::stol(word);
}

class ShellTest : public ::testing::Test {
 protected:
  void TearDown() override {
    // Not our child: ended through a handle taken while it surely ran.
    TerminateProcess(started_.get(), 0);
  }
  testing::TempDir dir_;
  ProcessHandle started_;
};

TEST_F(ShellTest, StartsTheProgramDetachedFromThisProcess) {
  fs::path folder = fs::path(MapPath("c:\\Shell\\Probe"));
  fs::create_directories(folder);
  WriteFileBytes(folder / "probe", kProbe);
  fs::permissions(folder / "probe", fs::perms::owner_all);

  // The path differs in case from the folder's mapped path and file name, so Shell must still find
  // the file.
  const int pid = Shell("C:\\shell\\probe\\PROBE");
  started_ = OpenProcess(pid);
  ASSERT_TRUE(started_);
  // The probe writes started.tmp and then renames it, so started only appears complete.
  for (int i = 0; i < 500 && !fs::exists(folder / "started"); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  const std::string report = ReadFileBytes(folder / "started");
  ASSERT_FALSE(report.empty());
  const std::string stat = report.substr(0, report.find('\n'));

  EXPECT_EQ(std::stol(stat), pid);
  EXPECT_NE(Field(stat, 4), ::getpid()) << "parent";
  EXPECT_NE(Field(stat, 6), ::getsid(0)) << "session";
  EXPECT_NE(report.find("/dev/null\n/dev/null\n/dev/null"), std::string::npos) << report;
  errno = 0;
  // ECHILD shows that pid is no child of this process.
  EXPECT_EQ(::waitpid(pid, nullptr, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);
}

TEST_F(ShellTest, AFileThatCannotRunRaises) {
  EXPECT_EQ(varnel::testing::ErrorOf([&] { Shell((dir_ / "missing").string()); }).Number(),
            kErrFileNotFound);
  WriteFileBytes(dir_ / "not-a-program", "data");
  fs::permissions(dir_ / "not-a-program", fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(varnel::testing::ErrorOf([&] { Shell((dir_ / "not-a-program").string()); }).Number(),
            kErrPermissionDenied);
}

}  // namespace
}  // namespace varnel::platform
