// The real Kelvar on a virtual display, on the demo store that ./run uses,
// driven with the mouse and keyboard as an operator would.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "support/err_log.h"
#include "support/loopback_ports.h"
#include "support/odbc_fixture.h"
#include "support/temp_dir.h"
#include "support/x_session.h"

namespace varnel::testing {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;
using std::chrono::seconds;

// Anchored, so the refusal box titled "Kelvar" does not match. The wait window of a long start-up
// has this same title.
const std::string kTitle = "^自動釣銭機元金解除$";
// Button centres at 96 dpi (150,180 and 1650,180 twips, 1395 x 465).
constexpr int kRunX = 56, kExitX = 156, kButtonY = 27;

// Each test gets a temporary folder holding a private program folder, a private runtime folder and
// a fresh demo store. Every Kelvar the test starts is recorded, so TearDown can end it.
class KelvarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A program folder of its own: its own err.log and its own instance lock.
    fs::create_directories(program_);
    for (const char* file : {"Kelvar", "varnel_sqlext.so"}) {
      fs::copy_file(fs::path(VARNEL_BIN_DIR) / file, program_ / file);
    }
    fs::create_directories(runtime_);
    // An XDG runtime folder is expected to be owner-only (0700).
    fs::permissions(runtime_, fs::perms::owner_all);
    pid_t prep = Spawn({std::string(VARNEL_SOURCE_DIR) + "/scripts/demo-store", demo_.string()},
                       EnvironmentWith({}), (dir_ / "demo-store.out").string());
    // The store script must exit 0 within a minute. On failure its output is shown.
    ASSERT_EQ(WaitExit(prep, seconds(60)), 0) << ReadFileBytes(dir_ / "demo-store.out");
  }

  void TearDown() override {
    for (pid_t pid : started_) {
      // A zero timeout only asks whether the process has already ended. Any still running is
      // killed, so a failed test leaves no Kelvar on the display.
      if (!WaitExit(pid, milliseconds(0))) {
        kill(pid, SIGKILL);
        WaitExit(pid, seconds(10));
      }
    }
  }

  pid_t StartKelvar() { return StartKelvar(runtime_); }
  pid_t StartKelvar(const fs::path& runtime) {
    // XDG_RUNTIME_DIR decides where the instance lock goes, which the lock tests below vary.
    pid_t pid = Spawn(
        {(program_ / "Kelvar").string()},
        EnvironmentWith({"DISPLAY=" + x_.name(), "VARNEL_DRIVE_ROOT=" + (demo_ / "drives").string(),
                         "ODBCINI=" + (demo_ / "odbc.ini").string(),
                         "XDG_RUNTIME_DIR=" + runtime.string()}),
        (dir_ / "kelvar.out").string());
    started_.push_back(pid);
    return pid;
  }

  // The visible windows of the title, the main window or the wait window of
  // a long start-up (which has the same title).
  std::vector<std::string> Windows(bool wait_window) {
    std::vector<std::string> found;
    for (const std::string& id : x_.VisibleWindows(kTitle)) {
      const std::string role = x_.Tool({"xprop", "-id", id, "WM_WINDOW_ROLE"});
      // A window is kept when having the "startup-wait" role matches what is asked for. The main
      // window has no such role.
      if ((role.find("\"startup-wait\"") != std::string::npos) == wait_window) found.push_back(id);
    }
    // A window that went away during the query (the wait window closing)
    // answers as one without a role: keep only those still there.
    const std::vector<std::string> still = x_.VisibleWindows(kTitle);
    std::erase_if(found, [&still](const std::string& id) {
      return std::find(still.begin(), still.end(), id) == still.end();
    });
    return found;
  }
  std::optional<std::string> WaitForWindows(bool wait_window) {
    // Polls every 50 ms for up to 60 s and returns the first window found.
    for (auto deadline = std::chrono::steady_clock::now() + seconds(60);
         std::chrono::steady_clock::now() < deadline;
         std::this_thread::sleep_for(milliseconds(50))) {
      if (auto found = Windows(wait_window); !found.empty()) return found.front();
    }
    return std::nullopt;
  }
  std::string WaitForMainWindow() {
    auto window = WaitForWindows(false);
    // On timeout the test fails with Kelvar's output and goes on with an empty id.
    EXPECT_TRUE(window) << ReadFileBytes(dir_ / "kelvar.out");
    return window.value_or("");
  }

  std::size_t RowCount(const std::string& table) {
    // Any column would do here: only the number of rows returned is used.
    return SqliteQuery(demo_ / "instore.sqlite", "SELECT 登録日 FROM " + table).size();
  }
  std::string ErrLog() { return ReadFileBytes(program_ / "err.log"); }
  bool LoggedBy(const std::string& tag) {
    // Matches the procedure name in parentheses followed by a colon, as in "Kelvar(MsdeConnect):".
    return ErrLog().find("(" + tag + "):") != std::string::npos;
  }

  TempDir dir_;
  fs::path program_ = dir_ / "program";
  fs::path demo_ = dir_ / "demo";
  fs::path runtime_ = dir_ / "runtime";
  VirtualDisplay x_;
  std::vector<pid_t> started_;
};

TEST_F(KelvarTest, ExitButtonEndsWithoutAnyStatement) {
  pid_t pid = StartKelvar();
  std::string window = WaitForMainWindow();

  // A fixed tool window in the middle of the screen, kept out of the taskbar.
  std::string props = x_.Tool({"xprop", "-id", window});
  EXPECT_NE(props.find("_NET_WM_WINDOW_TYPE_UTILITY"), std::string::npos) << props;
  EXPECT_NE(props.find("_NET_WM_STATE_SKIP_TASKBAR"), std::string::npos) << props;
  EXPECT_NE(props.find("program specified minimum size: 217 by 106"), std::string::npos);
  EXPECT_NE(props.find("program specified maximum size: 217 by 106"), std::string::npos);
  std::string info = x_.Tool({"xwininfo", "-id", window});
  std::smatch m;
  ASSERT_TRUE(std::regex_search(info, m, std::regex(R"(Absolute upper-left X:\s+(\d+))")));
  // The virtual screen is 1024 × 768, so the centred x is (1024 − 217) / 2 = 403.5. A tolerance of
  // 1 accepts either 403 or 404.
  EXPECT_NEAR(std::stoi(m[1]), (1024 - 217) / 2, 1);
  ASSERT_TRUE(std::regex_search(info, m, std::regex(R"(Absolute upper-left Y:\s+(\d+))")));
  EXPECT_NEAR(std::stoi(m[1]), (768 - 106) / 2, 1);

  x_.Click(window, kExitX, kButtonY);
  EXPECT_EQ(WaitExit(pid, seconds(30)), 0);
  // The demo store's counts are unchanged: 3 and 9 rows.
  EXPECT_EQ(RowCount("元金管理テーブル"), 3u);
  EXPECT_EQ(RowCount("自動釣銭機テーブル"), 9u);
  EXPECT_EQ(ErrLog(), "");
}

TEST_F(KelvarTest, RunButtonReleasesOnceAndEnds) {
  pid_t pid = StartKelvar();
  x_.Click(WaitForMainWindow(), kRunX, kButtonY);
  // No message box: the process ends on its own.
  EXPECT_EQ(WaitExit(pid, seconds(30)), 0);
  // 3 → 2 and 9 → 6: one row and three rows deleted, the four counted in the journal below.
  EXPECT_EQ(RowCount("元金管理テーブル"), 2u);
  EXPECT_EQ(RowCount("自動釣銭機テーブル"), 6u);
  EXPECT_EQ(ErrLog(), "");
  // The four rows it deleted are in the journal beside the program.
  EXPECT_EQ(SqliteQuery(program_ / "ReleaseJournal.db", "SELECT count(*) FROM rows")[0][0], "4");
}

TEST_F(KelvarTest, RunButtonHoldsTheFocusAndEndsAlsoWhenTheReleaseFails) {
  // Without this table the second delete fails, after the first one has already been made.
  SqliteExec(demo_ / "instore.sqlite", "DROP TABLE 自動釣銭機テーブル;");
  pid_t pid = StartKelvar();
  std::string window = WaitForMainWindow();
  // --sync waits until the focus has arrived, so the space reaches 実行, which holds the focus from
  // the start.
  x_.Tool({"xdotool", "windowfocus", "--sync", window});
  x_.Tool({"xdotool", "key", "space"});
  EXPECT_EQ(WaitExit(pid, seconds(30)), 0);
  EXPECT_EQ(RowCount("元金管理テーブル"), 2u) << "the first delete stays done";
  EXPECT_TRUE(LoggedBy("CollectMain")) << ErrLog();
}

TEST_F(KelvarTest, EnterPressesTheFocusedButtonOnly) {
  struct Case {
    std::vector<std::string> keys;
    std::size_t rows_left;  // of 元金管理テーブル
  } cases[] = {
      {{"Tab", "Return"}, 3},  // 終了 has the focus: nothing released
      {{"Return"}, 2},         // 実行 has the focus from the start
  };
  // Every case starts Kelvar on the same demo store, so the order matters. The non-releasing case
  // must run first, or it would find 2 rows instead of 3.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys.back());
    pid_t pid = StartKelvar();
    std::string window = WaitForMainWindow();
    x_.Tool({"xdotool", "windowfocus", "--sync", window});
    for (const auto& key : c.keys) x_.Tool({"xdotool", "key", key});
    EXPECT_EQ(WaitExit(pid, seconds(30)), 0);
    EXPECT_EQ(RowCount("元金管理テーブル"), c.rows_left);
  }
  EXPECT_EQ(ErrLog(), "");
}

TEST_F(KelvarTest, FailedStartUpStillShowsAWorkingWindow) {
  // Without this file MdbConnect fails at start-up, yet both buttons still end the process. 実行
  // logs from CollectMain and releases nothing.
  fs::remove(demo_ / "drives/c/front/Borkel.mdb");
  for (int x : {kExitX, kRunX}) {
    SCOPED_TRACE(x == kRunX ? "実行" : "終了");
    pid_t pid = StartKelvar();
    x_.Click(WaitForMainWindow(), x, kButtonY);
    EXPECT_EQ(WaitExit(pid, seconds(30)), 0);
  }
  EXPECT_TRUE(LoggedBy("MdbConnect")) << ErrLog();
  EXPECT_TRUE(LoggedBy("CollectMain")) << ErrLog();
  EXPECT_EQ(RowCount("自動釣銭機テーブル"), 9u);
}

TEST_F(KelvarTest, LongStartUpShowsAWaitWindowUntilTheMainWindow) {
  // The demo's in-store server becomes one that accepts and never answers.
  auto listener = std::make_unique<SilentListener>();
  // DEMOSV now points at a listener that accepts and never answers, which holds the start-up in
  // its connection attempts.
  WriteFileBytes(demo_ / "odbc.ini", "[DEMOSV]\nDriver=FreeTDS\nServer=127.0.0.1\nPort=" +
                                         std::to_string(listener->port()) + "\n");
  pid_t pid = StartKelvar();
  auto wait = WaitForWindows(true);
  ASSERT_TRUE(wait) << ReadFileBytes(dir_ / "kelvar.out");
  EXPECT_EQ(x_.Tool({"xdotool", "getwindowname", *wait}), "自動釣銭機元金解除\n");
  EXPECT_TRUE(Windows(false).empty()) << "the main window waits for the start-up";

  // The server goes: the attempts left fail at once and the start-up ends.
  listener.reset();
  std::string window = WaitForMainWindow();
  EXPECT_TRUE(Windows(true).empty());
  // Ten retry lines and then the failure line: eleven attempts, as the wait window's "(11/11)"
  // shows.
  std::vector<std::string> expected;
  for (int i = 1; i <= 10; ++i) {
    expected.push_back("Kelvar(MsdeConnect):DB接続ﾄﾗｲ " + std::to_string(i) + " 回");
  }
  expected.push_back("Kelvar(MsdeConnect):DB接続ﾄﾗｲ失敗");
  EXPECT_EQ(ErrLogMessages(program_.string()), expected);

  x_.Click(window, kExitX, kButtonY);
  EXPECT_EQ(WaitExit(pid, seconds(30)), 0);
}

TEST_F(KelvarTest, SecondInstanceIsRefusedAndTheFirstRunsOn) {
  pid_t first = StartKelvar();
  std::string window = WaitForMainWindow();

  pid_t second = StartKelvar();
  // The refusal box is the window titled "Kelvar". Return dismisses it, and the second process
  // exits 0.
  auto box = x_.WaitForWindow("^Kelvar$", seconds(60));
  ASSERT_TRUE(box);
  EXPECT_EQ(x_.VisibleWindows(kTitle).size(), 1u) << "the second shows no window of its own";
  x_.Tool({"xdotool", "windowfocus", "--sync", *box});
  x_.Tool({"xdotool", "key", "Return"});
  EXPECT_EQ(WaitExit(second, seconds(30)), 0);

  // A zero-timeout wait returning nullopt means the first process has not ended.
  EXPECT_EQ(WaitExit(first, milliseconds(0)), std::nullopt) << "the first still runs";
  x_.Click(window, kRunX, kButtonY);
  EXPECT_EQ(WaitExit(first, seconds(30)), 0);
  EXPECT_EQ(RowCount("自動釣銭機テーブル"), 6u);
}

TEST_F(KelvarTest, InstanceThatDiedLeavesNoLockBehind) {
  pid_t crashed = StartKelvar();
  WaitForMainWindow();
  // A kill gives no chance to clean up. The next start must still not be refused, so the lock
  // cannot outlive its process.
  kill(crashed, SIGKILL);
  WaitExit(crashed, seconds(10));

  pid_t next = StartKelvar();
  std::string window = WaitForMainWindow();
  EXPECT_TRUE(x_.VisibleWindows("^Kelvar$").empty());
  x_.Click(window, kExitX, kButtonY);
  EXPECT_EQ(WaitExit(next, seconds(30)), 0);
}

// A runtime folder that cannot be: its parent is a file.
fs::path UnusableRuntimeFolder(const fs::path& dir) {
  // A regular file named "file" makes dir/file/runtime impossible to create.
  WriteFileBytes(dir / "file", "");
  return dir / "file" / "runtime";
}

TEST_F(KelvarTest, WithoutARuntimeFolderTheLockMovesToTheProgramFolder) {
  const fs::path missing = UnusableRuntimeFolder(dir_.path());
  pid_t first = StartKelvar(missing);
  std::string window = WaitForMainWindow();
  // The fallback lock is named ".Kelvar-<uid>.lock" in the program folder.
  EXPECT_TRUE(fs::exists(program_ / (".Kelvar-" + std::to_string(getuid()) + ".lock")));

  pid_t second = StartKelvar(missing);
  auto box = x_.WaitForWindow("^Kelvar$", seconds(60));
  ASSERT_TRUE(box) << "the second instance is refused";
  x_.Tool({"xdotool", "windowfocus", "--sync", *box});
  x_.Tool({"xdotool", "key", "Return"});
  EXPECT_EQ(WaitExit(second, seconds(30)), 0);
  x_.Click(window, kExitX, kButtonY);
  EXPECT_EQ(WaitExit(first, seconds(30)), 0);
  EXPECT_EQ(ErrLog(), "");
}

TEST_F(KelvarTest, WithoutAnyLockTheProgramRunsAndSaysSo) {
  // A folder where the program folder's lock file would go: no lock there.
  fs::create_directory(program_ / (".Kelvar-" + std::to_string(getuid()) + ".lock"));
  pid_t pid = StartKelvar(UnusableRuntimeFolder(dir_.path()));
  x_.Click(WaitForMainWindow(), kExitX, kButtonY);
  EXPECT_EQ(WaitExit(pid, seconds(30)), 0);
  EXPECT_TRUE(LoggedBy("Form_Load")) << ErrLog();
  EXPECT_NE(ErrLog().find("no instance lock could be taken"), std::string::npos) << ErrLog();
}

}  // namespace
}  // namespace varnel::testing
