// A power cut at any moment of a run loses nothing. Each run of varnel is
// recorded with strace by tests/support/power_cut.py, which rebuilds every
// state of the program's files a cut could leave (its docstring states the
// model) and checks the run's promises on each: rows gone from the store are
// in the release journal, databases pass integrity_check, the masking keeps
// whole groups, an updated program is whole (old or new), err.log keeps its
// lines.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <nlohmann/json.hpp>
#include <string_view>

#include "support/customer_master.h"
#include "support/elf_fixture.h"
#include "support/odbc_fixture.h"
#include "support/store_fixture.h"
#include "support/version_table_fixture.h"
#include "varnel/varnel_fixture.h"

extern char** environ;

namespace varnel::testing {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

constexpr const char* kFloatTable = "元金管理テーブル";
constexpr const char* kDispenserTable = "自動釣銭機テーブル";

class PowerCutTest : public VarnelTest {
 protected:
  void SetUp() override {
    VarnelTest::SetUp();
    // The built varnel runs on this program folder: the folder then holds
    // only what the run writes and reads.
    fs::remove(program_ / "varnel");
    fs::remove(program_ / "varnel_sqlext.so");
  }

  // Runs varnel with `args` under the replay with `checks` (roots: the
  // program folder and the drive root, plus `roots`); its report.
  CommandRun Replayed(json checks, const std::vector<std::string>& args,
                      const std::vector<fs::path>& roots = {}) const {
    checks["roots"] = {program_.string(), drives_.string()};
    for (const fs::path& root : roots) checks["roots"].push_back(root.string());
    checks["logs"] = {"err.log", "Haishin.log"};
    const fs::path config = dir_ / "checks.json";
    WriteFileBytes(config, checks.dump());

    std::vector<std::string> argv = {"/usr/bin/python3",
                                     std::string(VARNEL_SOURCE_DIR) + "/tests/support/power_cut.py",
                                     "--config",
                                     config.string(),
                                     "--",
                                     std::string(VARNEL_BIN_DIR) + "/varnel"};
    argv.insert(argv.end(), args.begin(), args.end());
    // LeakSanitizer cannot run under a tracer; the sanitizer builds check
    // leaks in every other test.
    std::string asan = "ASAN_OPTIONS=detect_leaks=0";
    std::vector<std::string> env = {"VARNEL_PROGRAM_FOLDER=" + program_.string()};
    for (char** e = environ; *e; ++e) {
      std::string_view entry(*e);
      if (entry.starts_with("ASAN_OPTIONS=")) {
        asan = std::string(entry) + ":detect_leaks=0";
      } else if (!entry.starts_with("VARNEL_PROGRAM_FOLDER=")) {
        env.emplace_back(entry);
      }
    }
    env.push_back(asan);
    const std::string out = (dir_ / "power_cut.out").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    std::vector<char*> argp, envp;
    for (auto& a : argv) argp.push_back(a.data());
    argp.push_back(nullptr);
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t pid = -1;
    int rc = posix_spawn(&pid, argp[0], &actions, nullptr, argp.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    CommandRun run;
    if (rc != 0) {
      run.out = "cannot start /usr/bin/python3";
      return run;
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    run.out = ReadFileBytes(out);
    return run;
  }

  // Today's float rows with amounts of their own, so that each row is known
  // by its amount in the journal.
  static void NumberFloatRows(const fs::path& file) {
    SqliteExec(file, std::string("UPDATE ") + kFloatTable + " SET 元金 = 50000 + rowid; UPDATE " +
                         kDispenserTable + " SET 金額 = 1000 + rowid;");
  }
  json ReleaseChecks() const {
    return {{"journal", (program_ / "ReleaseJournal.db").string()},
            {"keys", {{kFloatTable, "元金"}, {kDispenserTable, "金額"}}}};
  }

  void SetInStoreAddress(const std::string& literal) const {
    SqliteExec(LocalDatabaseFile(),
               "UPDATE 変数テーブル SET 変数 = " + literal + " WHERE コード = '00004';");
  }
};

TEST_F(PowerCutTest, ReleaseOnTheInStoreServerThroughFreeTds) {
  NumberFloatRows(InStore());
  json checks = {{"release", ReleaseChecks()}};
  checks["release"]["server"] = InStore().string();
  CommandRun run = Replayed(checks, {"release", "--yes"});
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(RowsLeft(InStore(), kFloatTable).size(), 2u);
}

TEST_F(PowerCutTest, ReleaseOnTheInStoreServerAsAnSqliteDataSource) {
  const fs::path folder = dir_ / "instore";
  const fs::path file = folder / "borkelSQL.sqlite";
  fs::create_directories(folder);
  CreateFloatTables(file);
  SeedFloatRows(file, platform::Now());
  NumberFloatRows(file);
  OdbcIni odbc;
  odbc.AddSqliteSource("POWERSV", file);
  SetInStoreAddress("'POWERSV'");
  json checks = {{"release", ReleaseChecks()}};
  checks["release"]["store"] = file.string();
  CommandRun run = Replayed(checks, {"release", "--yes"}, {folder});
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(RowsLeft(file, kFloatTable).size(), 2u);
}

TEST_F(PowerCutTest, ReleaseOnTheLocalDatabase) {
  CreateFloatTables(LocalDatabaseFile());
  SeedFloatRows(LocalDatabaseFile(), platform::Now());
  NumberFloatRows(LocalDatabaseFile());
  SetInStoreAddress("''");
  json checks = {{"release", ReleaseChecks()}};
  checks["release"]["store"] = LocalDatabaseFile().string();
  CommandRun run = Replayed(checks, {"release", "--yes"});
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(RowsLeft(LocalDatabaseFile(), kFloatTable).size(), 2u);
}

// Three transactions: two of 1000 customers and one of 1.
TEST_F(PowerCutTest, MaskingKeepsWholeGroups) {
  SqliteExec(LocalDatabaseFile(),
             CustomerMasterTable() +
                 ";WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2001)"
                 " INSERT INTO 顧客マスタ (顧客コード, 氏名, 住所１, 電話番号)"
                 " SELECT printf('C%05d', i), '山田', '東京都', '03-1234-5678' FROM n;");
  json checks = {{"queries",
                  {{{"db", LocalDatabaseFile().string()},
                    {"sql", "SELECT count(*) FROM 顧客マスタ WHERE 住所１ = 'XXXXXXXXXX'"},
                    {"allowed", {0, 1000, 2000, 2001}},
                    {"after", {{"marker", "rows: 2001"}, {"allowed", {2001}}}}}}}};
  CommandRun run = Replayed(checks, {"mask-customers", "--yes"});
  EXPECT_EQ(run.status, 0) << run.out;
}

// The rotation .bk1 to .bk2, .exe to .bk1, .new to .exe, and the flag that
// tells the central server the update is done.
TEST_F(PowerCutTest, VersionUpdateRotation) {
  auto program = [](std::uint16_t minor) {
    ElfLayout layout;
    layout.words = {2, minor, 0, 1};
    return MakeElf(layout);
  };
  WriteFileBytes(Remote("PRO_NEW_Win7/Galdrin"), program(3));
  WriteFileBytes(program_ / "Galdrin.exe", program(2));
  WriteFileBytes(program_ / "Galdrin.bk1", program(1));
  std::string host = "'" + MachineHostName() + "'";
  InsertVersionRow(Catalog(kVersionCatalog),
                   {{"店舗コード", "'0000100001'"}, {"ホスト名", host}, {"CSVerFLG1", "'1'"}});
  json paths = json::array();
  for (const char* extension : {".exe", ".new", ".bk1", ".bk2"}) {
    paths.push_back((program_ / (std::string("Galdrin") + extension)).string());
  }
  json checks = {{"files", {{"paths", paths}, {"final_after", "CSVerFLG1 = '2'"}}}};
  CommandRun run = Replayed(checks, {"verup", "MAIN"});
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(ReadFileBytes(program_ / "Galdrin.exe"), program(3));
  EXPECT_EQ(ReadFileBytes(program_ / "Galdrin.bk2"), program(1));
}

}  // namespace
}  // namespace varnel::testing
