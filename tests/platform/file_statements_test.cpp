/*
 * Tests MkDir, FolderExists, FileCopy and Kill on Windows-style paths under a drive root of the
 * test's own, where drive c maps to the subfolder c and names match without regard to case. SetUp
 * points VARNEL_DRIVE_ROOT at the temporary folder and keeps the old value, which TearDown puts
 * back, empty if it was unset.
 */
#include "platform/file_statements.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "platform/error.h"
#include "platform/paths.h"
#include "support/temp_dir.h"

namespace varnel {
namespace {

namespace fs = std::filesystem;
using testing::ReadFileBytes;
using testing::WriteFileBytes;

// A drive root of the test's own, so that c:\ starts out missing.
class FileStatementsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* root = std::getenv("VARNEL_DRIVE_ROOT");
    previous_ = root ? root : "";
    ::setenv("VARNEL_DRIVE_ROOT", drives_.str().c_str(), 1);
  }
  void TearDown() override { ::setenv("VARNEL_DRIVE_ROOT", previous_.c_str(), 1); }

  static long ErrorOf(const std::function<void()>& statement) {
    try {
      statement();
    } catch (const platform::Error& e) {
      return e.Number();
    }
    return 0;
  }

  testing::TempDir drives_;
  std::string previous_;
};

TEST_F(FileStatementsTest, MkDirMakesOneFolderOnADrive) {
  EXPECT_FALSE(platform::FolderExists("c:\\temp"));
  platform::MkDir("c:\\temp");
  EXPECT_TRUE(platform::FolderExists("C:\\TEMP"));
  EXPECT_TRUE(fs::is_directory(drives_ / "c" / "temp"));
  // Making a folder that already exists is a path/file access error, not a silent success.
  EXPECT_EQ(ErrorOf([] { platform::MkDir("c:\\temp"); }), platform::kErrPathFileAccess);
  // Only the last folder is made; a missing parent is path not found.
  EXPECT_EQ(ErrorOf([] { platform::MkDir("c:\\no\\such"); }), platform::kErrPathNotFound);
  WriteFileBytes(drives_ / "c" / "file", "x");
  // A file of that name is not a folder.
  EXPECT_FALSE(platform::FolderExists("c:\\file"));
}

TEST_F(FileStatementsTest, FileCopyOverwritesAndKeepsTheTime) {
  WriteFileBytes(drives_ / "c" / "a" / "Err.log", "new");
  // The destination is longer than the source, so an overwrite that kept old bytes would show
  // here.
  WriteFileBytes(drives_ / "c" / "a" / "CErr.log", "an older, longer copy");
  const auto when = fs::file_time_type::clock::now() - std::chrono::hours(50);
  fs::last_write_time(drives_ / "c" / "a" / "Err.log", when);
  platform::FileCopy("c:\\A\\err.log", "c:\\a\\CErr.log");
  EXPECT_EQ(ReadFileBytes(drives_ / "c" / "a" / "CErr.log"), "new");
  // The source's time, 50 hours back, is carried to the copy.
  EXPECT_EQ(fs::last_write_time(drives_ / "c" / "a" / "CErr.log"), when);

  EXPECT_EQ(ErrorOf([] { platform::FileCopy("c:\\a\\none", "c:\\a\\x"); }),
            platform::kErrFileNotFound);
  EXPECT_EQ(ErrorOf([] { platform::FileCopy("c:\\a\\Err.log", "c:\\b\\x"); }),
            platform::kErrPathNotFound);
}

TEST_F(FileStatementsTest, KillDeletesAFile) {
  WriteFileBytes(drives_ / "c" / "temp" / "x.lzh", "x");
  platform::Kill("C:\\Temp\\X.LZH");
  EXPECT_FALSE(fs::exists(drives_ / "c" / "temp" / "x.lzh"));
  EXPECT_EQ(ErrorOf([] { platform::Kill("c:\\temp\\x.lzh"); }), platform::kErrFileNotFound);
  // Kill of a folder reports file not found, like a missing file.
  EXPECT_EQ(ErrorOf([] { platform::Kill("c:\\temp"); }), platform::kErrFileNotFound);
}

}  // namespace
}  // namespace varnel
