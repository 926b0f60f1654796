/*
 * Tests the file statements on Windows-style paths under a drive root of the test's own,
 * FileDateTime and FileLen on plain paths, and then FileCopy's replacement of its destination.
 * FileStatementsTest points VARNEL_DRIVE_ROOT at a temporary folder in SetUp and restores the old
 * value in TearDown; FileCopyTest works in its own folder and lists it to catch stray files. The
 * last test shows that a copy writes a partial file named after the target and a process id, and
 * that the next copy of the same target removes such a file only when its process no longer runs.
 */
#include "platform/files/file_statements.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <set>
#include <string>

#include "platform/files/paths.h"
#include "platform/runtime/error.h"
#include "support/child_process.h"
#include "support/temp_dir.h"

namespace varnel {
namespace {

namespace fs = std::filesystem;
using testing::CommandOutput;
using testing::ReadFileBytes;
using testing::WriteFileBytes;

// A drive root of the test's own, so that c:\ starts out missing.
class FileStatementsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* root = std::getenv("VARNEL_DRIVE_ROOT");
    // Empty when the variable was unset; TearDown then sets it to that empty value.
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

TEST_F(FileStatementsTest, FileDateTimeIsTheLocalTimeOfTheLastChange) {
  testing::TempDir dir;
  WriteFileBytes(dir / "f", "x");
  // touch reads the time as local time, as the system's tools do.
  CommandOutput({"touch", "-d", "2024-03-05 06:07:08", (dir / "f").string()});
  // The seconds come through exactly as touch set them in local time, with no zone shift.
  EXPECT_EQ(platform::FileDateTime((dir / "f").string()),
            platform::MakeDateTime(2024, 3, 5, 6, 7, 8));
  CommandOutput({"touch", "-d", "2023-12-31 00:00:00", (dir / "f").string()});
  // At midnight the result equals the date alone, with no time part.
  EXPECT_EQ(platform::FileDateTime((dir / "f").string()), platform::MakeDateTime(2023, 12, 31));
  EXPECT_EQ(ErrorOf([&] { platform::FileDateTime((dir / "missing").string()); }),
            platform::kErrFileNotFound);
}

TEST_F(FileStatementsTest, FileLenIsTheSizeInBytes) {
  testing::TempDir dir;
  WriteFileBytes(dir / "empty", "");
  WriteFileBytes(dir / "big", std::string(70000, 'b'));
  // An empty file has length 0; it is not an error.
  EXPECT_EQ(platform::FileLen((dir / "empty").string()), 0u);
  EXPECT_EQ(platform::FileLen((dir / "big").string()), 70000u);
  EXPECT_EQ(ErrorOf([&] { platform::FileLen((dir / "missing").string()); }),
            platform::kErrFileNotFound);
  // A folder is refused as file not found rather than given a size.
  EXPECT_EQ(ErrorOf([&] { platform::FileLen(dir.str()); }), platform::kErrFileNotFound);
}

// The copy's replacement of its destination.
class FileCopyTest : public ::testing::Test {
 protected:
  // directory_iterator lists hidden dot files too, so a leftover partial copy shows up here.
  std::set<std::string> Names() const {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_.path())) {
      names.insert(entry.path().filename().string());
    }
    return names;
  }
  static mode_t Mode(const fs::path& path) {
    struct stat st {};
    ::stat(path.c_str(), &st);
    // The mask keeps the permission, setuid, setgid and sticky bits and drops the file type bits.
    return st.st_mode & 07777;
  }
  static long Error(const fs::path& from, const fs::path& to) {
    try {
      platform::FileCopy(from.string(), to.string());
    } catch (const platform::Error& e) {
      return e.Number();
    }
    return 0;
  }

  testing::TempDir dir_;
};

TEST_F(FileCopyTest, ReplacesTheTargetByRenameKeepingTimeAndPermissions) {
  WriteFileBytes(dir_ / "a.new", "new program");
  ::chmod((dir_ / "a.new").c_str(), 0640);
  // utimensat takes the access time first and the modification time second; the modification time
  // is the one the copies must carry over.
  const timespec times[2] = {{1700000000, 0}, {1600000000, 0}};
  ::utimensat(AT_FDCWD, (dir_ / "a.new").c_str(), times, 0);
  WriteFileBytes(dir_ / "a.bk1", "old program");
  // A reader of the old file keeps reading the old file: the target was
  // replaced as a whole, not rewritten in place.
  int reader = ::open((dir_ / "a.bk1").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(reader, 0);

  platform::FileCopy((dir_ / "a.new").string(), (dir_ / "a.bk1").string());
  // a.exe does not exist yet, so this copy creates its destination rather than replacing one.
  platform::FileCopy((dir_ / "a.new").string(), (dir_ / "a.exe").string());

  char old[32] = {};
  // The descriptor opened before the copy still reads the 11 old bytes, because it holds the old
  // file, which the rename only unlinked.
  EXPECT_EQ(::read(reader, old, sizeof old), 11);
  EXPECT_STREQ(old, "old program");
  ::close(reader);
  EXPECT_EQ(ReadFileBytes(dir_ / "a.bk1"), "new program");
  EXPECT_EQ(ReadFileBytes(dir_ / "a.exe"), "new program");
  EXPECT_EQ(ReadFileBytes(dir_ / "a.new"), "new program");
  EXPECT_EQ(fs::last_write_time(dir_ / "a.bk1"), fs::last_write_time(dir_ / "a.new"));
  // a.bk1 takes the source's 0640; a.exe below gets 0750, an execute bit beside each read bit of
  // 0640.
  EXPECT_EQ(Mode(dir_ / "a.bk1"), 0640u);
  // A program is runnable wherever it is readable.
  EXPECT_EQ(Mode(dir_ / "a.exe"), 0750u);
  // Only the three named files remain, so no temporary file was left behind.
  EXPECT_EQ(Names(), (std::set<std::string>{"a.new", "a.bk1", "a.exe"}));
}

TEST_F(FileCopyTest, RefusalsLeaveTheTargetAndNoStrayFile) {
  WriteFileBytes(dir_ / "source", "new");
  WriteFileBytes(dir_ / "read-only", "old");
  ::chmod((dir_ / "read-only").c_str(), 0444);
  fs::create_directory(dir_ / "folder");
  const struct {
    const char* what;
    fs::path from, to;
    long error;
  } cases[] = {
      {"missing source", dir_ / "missing", dir_ / "target", platform::kErrFileNotFound},
      {"missing folder", dir_ / "source", dir_ / "no-folder" / "target",
       platform::kErrPathNotFound},
      {"read-only target", dir_ / "source", dir_ / "read-only", platform::kErrPermissionDenied},
      {"folder in the way", dir_ / "source", dir_ / "folder", platform::kErrPermissionDenied},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Error(c.from, c.to), c.error);
  }
  EXPECT_EQ(ReadFileBytes(dir_ / "read-only"), "old");
  // No refusal created a partial file or a missing target.
  EXPECT_EQ(Names(), (std::set<std::string>{"source", "read-only", "folder"}));
}

// A copy that breaks off half way (here: the file size limit, as a full disk
// would) leaves the old target whole and takes its partial file away.
TEST_F(FileCopyTest, ACopyBrokenOffLeavesTheOldTargetWhole) {
  WriteFileBytes(dir_ / "big.new", std::string(200000, 'n'));
  WriteFileBytes(dir_ / "big.exe", std::string(1000, 'o'));
  // Runs in the death test's child, so the signal setting and the 50000-byte size limit never
  // reach the test process; with SIGXFSZ ignored, a write past the limit fails with an error
  // instead of killing the child.
  auto copy_limited = [this] {
    ::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{50000, 50000};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    ::_exit(static_cast<int>(Error(dir_ / "big.new", dir_ / "big.exe")));
  };
  // The child exits with the error number FileCopy raised, and the test expects 61.
  EXPECT_EXIT(copy_limited(), ::testing::ExitedWithCode(61), "");
  EXPECT_EQ(ReadFileBytes(dir_ / "big.exe"), std::string(1000, 'o'));
  // The child's partial file is gone and big.exe keeps its 1000 old bytes.
  EXPECT_EQ(Names(), (std::set<std::string>{"big.new", "big.exe"}));
}

// A copy killed half way (SIGKILL: nothing of it runs any more) leaves its
// partial file beside the target. The next write of that target takes it
// away, but leaves the files of a writer that still runs and those of other
// targets.
TEST_F(FileCopyTest, TheNextCopyRemovesWhatAKilledCopyLeft) {
  // 8u << 20 is 8388608 bytes (8 MiB), and the program is twice that, so the copy is cut off half
  // way.
  constexpr rlim_t kHalf = 8u << 20;
  const std::string program(2 * kHalf, 'p');
  WriteFileBytes(dir_ / "big.new", program);
  WriteFileBytes(dir_ / "big.exe", "old");
  auto killed_half_way = [this] {
    // At 8 MB the size limit signals, and the copy is killed there.
    ::signal(SIGXFSZ, [](int) { ::kill(::getpid(), SIGKILL); });
    // The handler sends SIGKILL to its own process, so no cleanup of the copy runs and the partial
    // file stays on disk.
    rlimit limit{kHalf, kHalf};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    // The result is ignored because the process should die inside this call; _exit(0) only runs if
    // it does not.
    Error(dir_ / "big.new", dir_ / "big.exe");
    ::_exit(0);
  };
  // The child must end by SIGKILL, which shows the copy was cut off rather than finished or failed
  // with an error.
  EXPECT_EXIT(killed_half_way(), ::testing::KilledBySignal(SIGKILL), "");
  std::string left;
  for (const std::string& name : Names()) {
    // The partial file's name starts with a dot, the target's name and another dot.
    if (name.starts_with(".big.exe.")) left = name;
  }
  ASSERT_FALSE(left.empty()) << "the killed copy left no file";
  // It holds exactly the 8 MiB written before the limit struck.
  EXPECT_EQ(fs::file_size(dir_ / left), kHalf);
  // The target still holds its old bytes.
  EXPECT_EQ(ReadFileBytes(dir_ / "big.exe"), "old");

  // A process that stays alive for 60 seconds supplies a live process id.
  testing::ChildProcess writer("/bin/sleep", {"60"});
  // A partial file named with the live pid, as a copy that is still running would leave.
  const std::string running = ".big.exe." + std::to_string(writer.pid()) + ".0.tmp";
  // The same suffix as the killed copy's file but for the target big.bk1, so its process is dead
  // yet it belongs to another target.
  const std::string other = ".big.bk1" + left.substr(std::string(".big.exe").size());
  WriteFileBytes(dir_ / running, "partial");
  WriteFileBytes(dir_ / other, "partial");

  // This copy of big.exe must clear the killed copy's file and leave the other two.
  platform::FileCopy((dir_ / "big.new").string(), (dir_ / "big.exe").string());
  // Comparing with == inside EXPECT_TRUE keeps a failure from printing the two 16 MiB strings.
  EXPECT_TRUE(ReadFileBytes(dir_ / "big.exe") == program);
  // The killed copy's file is gone; the live writer's file and big.bk1's file remain.
  EXPECT_EQ(Names(), (std::set<std::string>{"big.new", "big.exe", running, other}));
}

}  // namespace
}  // namespace varnel
