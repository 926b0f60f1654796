// The installed layout as several accounts use it: the state folders of the
// package (setgid, group-writable, the package's default ACL) in a folder
// of the test's own, varnel outside them as /usr/bin is, two accounts of the
// group and one outside it, each a numeric id given to varnel by setpriv (no
// accounts are made). Every member releases, lists and undoes after the
// other; the outsider gets a reason and status 1, never an abort; a lock
// that cannot be taken is never skipped.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/text/clock.h"
#include "platform/text/regional.h"
#include "support/child_process.h"
#include "support/store_fixture.h"
#include "varnel/varnel_fixture.h"

extern char** environ;

namespace varnel::testing {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

// Ids no account of this machine has: the test makes none.
constexpr gid_t kGroup = 64100;
constexpr uid_t kAlice = 64101, kBob = 64102, kOutsider = 64103;
constexpr gid_t kOutsidersGroup = 64199;

struct Account {
  uid_t uid;
  gid_t gid;
};
constexpr Account kMemberA{kAlice, kGroup}, kMemberB{kBob, kGroup};
constexpr Account kOutside{kOutsider, kOutsidersGroup};

int WaitStatus(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::string Own(const fs::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return "missing";
  char text[64];
  std::snprintf(text, sizeof text, "%u:%u %04o", st.st_uid, st.st_gid, st.st_mode & 07777);
  return text;
}

class SharedFolderTest : public VarnelTest {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to run varnel as other ids (setpriv)";
    for (const char* tool : {"setpriv", "setfacl"}) {
      if (std::system((std::string("command -v ") + tool + " >/dev/null").c_str()) != 0) {
        GTEST_SKIP() << tool << " is missing (packages util-linux, acl)";
      }
    }
    VarnelTest::SetUp();

    // Under /tmp, not under the test's own folder, which only its owner
    // may enter; 0711 lets the accounts through without listing it.
    std::string base = "/tmp/varnel-shared-XXXXXX";
    ASSERT_NE(::mkdtemp(base.data()), nullptr);
    top_ = base;
    ASSERT_EQ(::chmod(top_.c_str(), 0711), 0);
    fs::create_directories(top_ / "bin");
    for (const char* file : {"varnel", "varnel_sqlext.so"}) {
      InstallProgram(fs::path(VARNEL_BIN_DIR) / file, top_ / "bin" / file);
    }
    ::chmod((top_ / "bin").c_str(), 0755);

    // The folders postinst makes, the shop's database and settings in them.
    state_ = top_ / "state";
    brontal_ = state_ / "drives/c/front/Brontal";
    fs::create_directories(brontal_);
    fs::copy_file(LocalDatabaseFile(), state_ / "drives/c/front/Borkel.mdb");
    fs::copy_file(program_ / "BrontalPro.ini", brontal_ / "BrontalPro.ini");
    for (fs::path folder = brontal_;; folder = folder.parent_path()) {
      ASSERT_EQ(::chown(folder.c_str(), 0, kGroup), 0);
      ASSERT_EQ(::chmod(folder.c_str(), 02770), 0);
      CommandOutput({"setfacl", "-d", "-m", "u::rwX,g::rwX,o::---", folder.string()});
      if (folder == state_) break;
    }
    for (const fs::path& file :
         {state_ / "drives/c/front/Borkel.mdb", brontal_ / "BrontalPro.ini"}) {
      ASSERT_EQ(::chown(file.c_str(), 0, kGroup), 0);
      ASSERT_EQ(::chmod(file.c_str(), 0660), 0);
    }
  }

  void TearDown() override {
    if (!top_.empty()) {
      std::error_code ec;
      fs::remove_all(top_, ec);
    }
    if (::geteuid() == 0) VarnelTest::TearDown();
  }

  // varnel as `who`, with the group it has and no other; output in files
  // the test owns.
  CommandRun As(const Account& who, const std::vector<std::string>& args) const {
    std::vector<std::string> argv = {
        "setpriv", "--reuid=" + std::to_string(who.uid), "--regid=" + std::to_string(who.gid),
        "--groups=" + std::to_string(who.gid), (top_ / "bin/varnel").string()};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<std::string> env = {"VARNEL_PROGRAM_FOLDER=" + brontal_.string(),
                                    "VARNEL_DRIVE_ROOT=" + (state_ / "drives").string(),
                                    "HOME=" + top_.string()};
    for (char** e = environ; *e; ++e) {
      const std::string entry = *e;
      if (!entry.starts_with("VARNEL_PROGRAM_FOLDER=") &&
          !entry.starts_with("VARNEL_DRIVE_ROOT=") && !entry.starts_with("HOME=")) {
        env.push_back(entry);
      }
    }
    std::vector<char*> argp, envp;
    for (auto& a : argv) argp.push_back(a.data());
    argp.push_back(nullptr);
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);

    const std::string out = (dir_ / "as.out").string(), err = (dir_ / "as.err").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // The folder of the run is one every account may enter.
    posix_spawn_file_actions_addchdir_np(&actions, top_.c_str());
    pid_t pid = -1;
    const int rc = posix_spawnp(&pid, "setpriv", &actions, nullptr, argp.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    CommandRun run;
    if (rc != 0) {
      ADD_FAILURE() << "cannot start setpriv";
      return run;
    }
    run.status = WaitStatus(pid);
    run.out = ReadFileBytes(out);
    run.err = ReadFileBytes(err);
    return run;
  }

  // Today's rows left on the in-store server.
  std::size_t TodaysRows() const {
    const std::string today = platform::FormatShortDate(platform::Now());
    std::size_t n = 0;
    for (const std::string& day : RowsLeft(InStore(), "元金管理テーブル")) n += day == today;
    return n;
  }

  fs::path top_, state_, brontal_;
};

std::string Said(const CommandRun& run) { return run.out + run.err; }

TEST_F(SharedFolderTest, EachMemberReleasesListsAndUndoesAfterTheOther) {
  ASSERT_EQ(TodaysRows(), 1u);
  CommandRun run = As(kMemberA, {"release", "--yes"});
  ASSERT_EQ(run.status, 0) << Said(run);
  EXPECT_EQ(TodaysRows(), 0u);

  run = As(kMemberB, {"release-journal"});
  EXPECT_EQ(run.status, 0) << Said(run);
  EXPECT_NE(run.out.find("Entry 1  "), std::string::npos) << run.out;
  run = As(kMemberB, {"release-undo", "1", "--yes"});
  ASSERT_EQ(run.status, 0) << Said(run);
  EXPECT_EQ(TodaysRows(), 1u);

  run = As(kMemberB, {"release", "--yes"});
  ASSERT_EQ(run.status, 0) << Said(run);
  EXPECT_EQ(TodaysRows(), 0u);
  run = As(kMemberA, {"release-journal", "--json"});
  ASSERT_EQ(run.status, 0) << Said(run);
  EXPECT_EQ(Json::parse(run.out)["entries"].size(), 3u) << run.out;
  run = As(kMemberA, {"release-undo", "3", "--yes"});
  ASSERT_EQ(run.status, 0) << Said(run);
  EXPECT_EQ(TodaysRows(), 1u);

  // Whoever made them, the files the runs made are the group's.
  for (const char* name : {"ReleaseJournal.db", ".Release.lock", "err.log"}) {
    const std::string own = Own(brontal_ / name);
    EXPECT_TRUE(own.starts_with(std::to_string(kAlice) + ":" + std::to_string(kGroup) + " 066") ||
                own.starts_with(std::to_string(kBob) + ":" + std::to_string(kGroup) + " 066"))
        << name << " " << own;
  }
}

// Every verb tells the account outside the group what is wrong and what to
// do, and ends with status 1: never an abort, never "no database".
TEST_F(SharedFolderTest, AnAccountOutsideTheGroupIsToldWhy) {
  const std::string advice = "add the account to the group " + std::to_string(kGroup);
  const std::vector<std::vector<std::string>> verbs = {{"release-journal"},
                                                       {"release-journal", "1"},
                                                       {"release-undo", "1", "--yes"},
                                                       {"release", "--yes"},
                                                       {"nendo"}};
  for (const auto& verb : verbs) {
    SCOPED_TRACE(verb[0] + (verb.size() > 1 ? " " + verb[1] : ""));
    for (bool json : {false, true}) {
      std::vector<std::string> args = verb;
      if (json) args.push_back("--json");
      const CommandRun run = As(kOutside, args);
      EXPECT_EQ(run.status, 1) << Said(run);
      EXPECT_NE(run.err.find("Permission denied"), std::string::npos) << run.err;
      EXPECT_NE(run.err.find(advice), std::string::npos) << run.err;
      EXPECT_EQ(Said(run).find("terminate called"), std::string::npos) << Said(run);
      EXPECT_EQ(Said(run).find("Accessデータベースが存在しません"), std::string::npos) << Said(run);
      if (json) {
        EXPECT_EQ(Json::parse(run.out, nullptr, false).value("result", ""), "failure") << run.out;
      }
    }
  }
  EXPECT_EQ(TodaysRows(), 1u);
}

// A lock file a member may not open (another member's, from before the
// folder was shared) stops the release and the undo, naming the file; its
// owner's next run mends it, and the others go on.
TEST_F(SharedFolderTest, ALockFileAMemberCannotOpenStopsTheOperation) {
  const fs::path lock = brontal_ / ".Release.lock";
  WriteFileBytes(lock, "");
  ASSERT_EQ(::chown(lock.c_str(), kAlice, kGroup), 0);
  ASSERT_EQ(::chmod(lock.c_str(), 0600), 0);

  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"release", "--yes"}, {"release-undo", "1", "--yes"}}) {
    SCOPED_TRACE(args[0]);
    const CommandRun run = As(kMemberB, args);
    EXPECT_EQ(run.status, 1) << Said(run);
    EXPECT_NE(run.err.find(lock.string() + ": Permission denied"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("sudo chmod g+rw " + lock.string()), std::string::npos) << run.err;
  }
  EXPECT_EQ(TodaysRows(), 1u);

  CommandRun run = As(kMemberA, {"release", "--yes"});
  ASSERT_EQ(run.status, 0) << Said(run);
  EXPECT_EQ(Own(lock), std::to_string(kAlice) + ":" + std::to_string(kGroup) + " 0660");
  run = As(kMemberB, {"release-undo", "1", "--yes"});
  EXPECT_EQ(run.status, 0) << Said(run);
  EXPECT_EQ(TodaysRows(), 1u);
}

// The passwords of a credentials file the members may not read are never
// replaced by the built-in ones: the run stops and names the file.
TEST_F(SharedFolderTest, CredentialsTheMembersCannotReadAreNamed) {
  const fs::path credentials = brontal_ / "credentials.ini";
  WriteFileBytes(credentials, "[Credentials]\r\nInStorePassword=5827\r\n");
  ASSERT_EQ(::chown(credentials.c_str(), 0, kGroup), 0);
  ASSERT_EQ(::chmod(credentials.c_str(), 0600), 0);

  CommandRun run = As(kMemberA, {"release", "--yes"});
  EXPECT_EQ(run.status, 1) << Said(run);
  EXPECT_NE(run.err.find("the credentials file " + credentials.string() + " cannot be read"),
            std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find("root can let it: sudo chmod g+r " + credentials.string()),
            std::string::npos)
      << run.err;
  EXPECT_EQ(TodaysRows(), 1u);

  ASSERT_EQ(::chmod(credentials.c_str(), 0640), 0);
  run = As(kMemberA, {"release", "--yes"});
  EXPECT_EQ(run.status, 0) << Said(run);
  EXPECT_EQ(TodaysRows(), 0u);
}

}  // namespace
}  // namespace varnel::testing
