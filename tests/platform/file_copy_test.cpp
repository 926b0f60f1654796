/*
 * Exercises platform::FileCopy in a temporary folder: the destination is replaced whole by a
 * rename and takes the source's modification time and permission bits, Windows-style paths resolve
 * through MapPath regardless of case or slash, and refused or broken-off copies leave the old
 * destination and no temporary file. The fixture's Names lists the folder to catch stray files,
 * Mode reads permission bits, and Error turns a raised platform::Error into its number.
 */
#include "platform/file_copy.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>

#include "platform/error.h"
#include "platform/paths.h"
#include "support/temp_dir.h"

namespace varnel::platform {
namespace {

namespace fs = std::filesystem;
using testing::ReadFileBytes;
using testing::WriteFileBytes;

class FileCopyTest : public ::testing::Test {
 protected:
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
  // Returns 0 when the copy succeeds, otherwise the number of the raised error.
  static long Error(const fs::path& from, const fs::path& to) {
    try {
      FileCopy(from.string(), to.string());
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

  FileCopy((dir_ / "a.new").string(), (dir_ / "a.bk1").string());
  // a.exe does not exist yet, so this copy creates its destination rather than replacing one.
  FileCopy((dir_ / "a.new").string(), (dir_ / "a.exe").string());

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
  // a.bk1 takes the source's 0640, not the mode it was written with; a.exe below gets 0750, an
  // execute bit beside each read bit of 0640.
  EXPECT_EQ(Mode(dir_ / "a.bk1"), 0640u);
  // A program is runnable wherever it is readable.
  EXPECT_EQ(Mode(dir_ / "a.exe"), 0750u);
  // Only the three named files remain, so no temporary file was left behind.
  EXPECT_EQ(Names(), (std::set<std::string>{"a.new", "a.bk1", "a.exe"}));
}

TEST_F(FileCopyTest, TakesWindowsPathsThroughTheMapping) {
  fs::path folder = MapPath("c:\\Copy\\Folder");
  fs::create_directories(folder);
  WriteFileBytes(folder / "Source.txt", "text");
  // These paths differ from the folder made above in case and slash direction and still find
  // Source.txt.
  FileCopy("C:\\copy\\folder\\SOURCE.TXT", "c:/COPY/folder/Target.txt");
  EXPECT_EQ(ReadFileBytes(folder / "Target.txt"), "text");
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
      {"missing source", dir_ / "missing", dir_ / "target", kErrFileNotFound},
      {"missing folder", dir_ / "source", dir_ / "no-folder" / "target", kErrPathNotFound},
      {"read-only target", dir_ / "source", dir_ / "read-only", kErrPermissionDenied},
      {"folder in the way", dir_ / "source", dir_ / "folder", kErrPermissionDenied},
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
  // Runs in the death test's child, so the ignored signal and the 50000-byte size limit never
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

}  // namespace
}  // namespace varnel::platform
