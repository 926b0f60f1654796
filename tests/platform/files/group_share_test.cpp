// Files the system makes in a folder its group shares (setgid, a default ACL
// as the package sets them) are the group's as much as the owner's, whatever
// the umask or the ACL cut from the mode they were made with; elsewhere the
// umask decides, as before.
#include "platform/files/group_share.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

#include "platform/files/file_lock.h"
#include "platform/files/file_statements.h"
#include "platform/files/private_file.h"
#include "platform/files/private_profile.h"
#include "platform/files/sqlite_file.h"
#include "platform/files/text_file.h"
#include "support/child_process.h"
#include "support/temp_dir.h"

namespace varnel::platform {
namespace {

namespace fs = std::filesystem;
using testing::CommandOutput;
using testing::WriteFileBytes;

unsigned ModeOf(const fs::path& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// The umask of the test, given back at its end.
class Umask {
 public:
  explicit Umask(mode_t mask) : saved_(::umask(mask)) {}
  ~Umask() { ::umask(saved_); }

 private:
  mode_t saved_;
};

// The package's default ACL on the state folders.
void SetDefaultAcl(const fs::path& folder) {
  CommandOutput({"setfacl", "-d", "-m", "u::rwX,g::rwX,o::---", folder.string()});
}

struct Folder {
  const char* what;
  mode_t mode;
  bool default_acl;
};

// What the system makes there, with the mode each maker gets.
struct Made {
  unsigned lock, journal, log, settings, copy, folder;
};

TEST(GroupShareTest, WhatTheSystemMakesFollowsTheFolder) {
  const Umask umask(022);
  const struct {
    Folder folder;
    bool shared;
    Made made;
  } cases[] = {
      {{"own folder", 0700, false}, false, {0600, 0600, 0644, 0644, 0644, 0755}},
      {{"group folder without setgid", 0770, false}, false, {0600, 0600, 0644, 0644, 0644, 0755}},
      {{"setgid, group may not write", 02750, false}, false, {0600, 0600, 0644, 0644, 0644, 02755}},
      {{"setgid", 02770, false}, true, {0660, 0660, 0664, 0664, 0664, 02775}},
      {{"default ACL only", 0770, true}, true, {0660, 0660, 0660, 0660, 0664, 0770}},
      {{"as installed: setgid and default ACL", 02770, true},
       true,
       {0660, 0660, 0660, 0660, 0664, 02770}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.folder.what);
    testing::TempDir dir;
    const fs::path folder = dir / "shared";
    fs::create_directory(folder);
    ASSERT_EQ(::chmod(folder.c_str(), c.folder.mode), 0);
    if (c.folder.default_acl) SetDefaultAcl(folder);
    EXPECT_EQ(IsGroupShared(folder.string()), c.shared);

    FileLock lock;
    ASSERT_TRUE(lock.Lock((folder / ".Release.lock").string())) << lock.problem();
    { SqliteFile journal((folder / "ReleaseJournal.db").string()); }
    ASSERT_TRUE(AppendLine((folder / "err.log").string(), "line\r\n"));
    ASSERT_TRUE(WritePrivateProfileString("S", "K", "v", (folder / "BrontalPro.ini").string()));
    WriteFileBytes(dir / "source.mdb", "data");
    ::chmod((dir / "source.mdb").c_str(), 0644);
    FileCopy((dir / "source.mdb").string(), (folder / "copy.mdb").string());
    MkDir((folder / "temp").string());

    const Made made{ModeOf(folder / ".Release.lock"), ModeOf(folder / "ReleaseJournal.db"),
                    ModeOf(folder / "err.log"),       ModeOf(folder / "BrontalPro.ini"),
                    ModeOf(folder / "copy.mdb"),      ModeOf(folder / "temp")};
    EXPECT_EQ(made.lock, c.made.lock);
    EXPECT_EQ(made.journal, c.made.journal);
    EXPECT_EQ(made.log, c.made.log);
    EXPECT_EQ(made.settings, c.made.settings);
    EXPECT_EQ(made.copy, c.made.copy);
    EXPECT_EQ(made.folder, c.made.folder);
  }
}

// Files of this account made before (or by hand) with too narrow a mode are
// mended when the system opens or rewrites them there.
TEST(GroupShareTest, FilesOfTheAccountAreMended) {
  const Umask umask(022);
  testing::TempDir dir;
  const fs::path folder = dir / "shared";
  fs::create_directory(folder);
  ASSERT_EQ(::chmod(folder.c_str(), 02770), 0);
  for (const char* name : {".Release.lock", "ReleaseJournal.db", "err.log", "BrontalPro.ini"}) {
    WriteFileBytes(folder / name, "");
    ::chmod((folder / name).c_str(), 0600);
  }
  ::chmod((folder / "ReleaseJournal.db").c_str(), 0644);  // others too: narrowed

  FileLock lock;
  ASSERT_TRUE(lock.Lock((folder / ".Release.lock").string())) << lock.problem();
  { SqliteFile journal((folder / "ReleaseJournal.db").string()); }
  ASSERT_TRUE(AppendLine((folder / "err.log").string(), "line\r\n"));
  ASSERT_TRUE(WritePrivateProfileString("S", "K", "v", (folder / "BrontalPro.ini").string()));
  for (const char* name : {".Release.lock", "ReleaseJournal.db", "err.log", "BrontalPro.ini"}) {
    EXPECT_EQ(ModeOf(folder / name), 0660u) << name;
  }
}

// SQLite makes its rollback journal with the mode of the database: with a
// umask that would keep the group out, the group can still write it.
TEST(GroupShareTest, TheJournalOfATransactionHasTheDatabasesMode) {
  const Umask umask(077);
  testing::TempDir dir;
  const fs::path folder = dir / "shared";
  fs::create_directory(folder);
  ASSERT_EQ(::chmod(folder.c_str(), 02770), 0);
  SqliteFile file((folder / "ReleaseJournal.db").string());
  file.Exec("CREATE TABLE t (v)");
  SqliteTransaction transaction(file);
  file.Exec("INSERT INTO t VALUES (randomblob(100000))");
  EXPECT_EQ(ModeOf(folder / "ReleaseJournal.db-journal"), 0660u);
  transaction.Commit();
  EXPECT_EQ(ModeOf(folder / "ReleaseJournal.db"), 0660u);
}

}  // namespace
}  // namespace varnel::platform
