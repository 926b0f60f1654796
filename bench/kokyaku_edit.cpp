// KokyakuEdit on a 100,000-row customer master (SQLite, default journal
// mode, about a third of the masked columns Null at random) side by side with
// its floor, the sqlite3 command line on a copy of the same file running a
// script of the same per-row UPDATE statements in the same transaction groups
// at the sync level the data layer runs (target: at most 1.5x), with one
// set-based UPDATE for reference. Each side runs as a process of its own, so
// that its peak memory is its own: KokyakuEdit's against the master file's
// size (target: at most 2x). Medians of rounds that alternate which side goes
// first, each on fresh copies, both sides pinned to one processor.
// Usage: bench_kokyaku_edit [rounds]
#include <fcntl.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "common/store/kokyaku_edit.h"
#include "platform/db/connection.h"
#include "platform/files/paths.h"
#include "platform/runtime/error.h"
#include "side_by_side.h"
#include "support/customer_master.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using varnel::testing::CustomerColumn;
using varnel::testing::CustomerMaskedColumns;

constexpr int kRows = 100000;

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "bench_kokyaku_edit: %s\n", what.c_str());
  std::exit(1);
}

void Exec(sqlite3* handle, const std::string& sql) {
  char* error = nullptr;
  if (sqlite3_exec(handle, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
    Fail(std::string("sqlite: ") + (error ? error : "?"));
  }
}

// The master as a shop's file holds it; the same random Null pattern on
// every run.
void Seed(const fs::path& file) {
  sqlite3* db = nullptr;
  if (sqlite3_open(file.c_str(), &db) != SQLITE_OK) Fail("cannot create " + file.string());
  Exec(db, varnel::testing::CustomerMasterTable());
  const std::vector<CustomerColumn> columns = CustomerMaskedColumns();
  std::string sql = "INSERT INTO 顧客マスタ VALUES (?, ?";
  for (std::size_t i = 0; i < columns.size(); ++i) sql += ", ?";
  sql += ")";
  sqlite3_stmt* insert = nullptr;
  sqlite3_prepare_v2(db, sql.c_str(), -1, &insert, nullptr);
  std::mt19937 random(20240305);
  Exec(db, "BEGIN");
  for (int i = 1; i <= kRows; ++i) {
    char code[16];
    std::snprintf(code, sizeof code, "%08d", i);
    sqlite3_bind_text(insert, 1, code, -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(insert, 2, "山田 太郎", -1, SQLITE_STATIC);
    for (std::size_t c = 0; c < columns.size(); ++c) {
      const int index = static_cast<int>(c) + 3;
      if (random() % 3 == 0) {
        sqlite3_bind_null(insert, index);
      } else if (columns[c].mask.empty()) {
        sqlite3_bind_int(insert, index, 1 + static_cast<int>(random() % 28));
      } else {
        sqlite3_bind_text(insert, index, "東京都千代田区丸の内1-2-3", -1, SQLITE_STATIC);
      }
    }
    if (sqlite3_step(insert) != SQLITE_DONE) Fail("seed insert failed");
    sqlite3_reset(insert);
  }
  Exec(db, "COMMIT");
  sqlite3_finalize(insert);
  sqlite3_close(db);
}

// The statements KokyakuEdit sends, grouped as it groups them, after the
// given pragmas.
void WriteScript(const fs::path& database, const fs::path& script, const std::string& pragmas) {
  namespace db = varnel::platform::db;
  db::Connection cn;
  cn.Open("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + database.string() + ";");
  cn.SetCursorLocation(db::adUseClient);
  db::Recordset rs = cn.Execute("SELECT * FROM 顧客マスタ ;");
  std::ofstream out(script);
  out << pragmas;
  long in_group = 0;
  for (; !rs.Eof(); rs.MoveNext()) {
    if (in_group == 0) out << "BEGIN;\n";
    out << varnel::KokyakuUpdateStatement(rs) << ";\n";
    if (++in_group == varnel::kKokyakuRowsPerTransaction) {
      out << "COMMIT;\n";
      in_group = 0;
    }
  }
  if (in_group > 0) out << "COMMIT;\n";
}

void WriteSetBasedScript(const fs::path& script) {
  std::string sql = "UPDATE 顧客マスタ SET 顧客コード = 顧客コード";
  for (const CustomerColumn& c : CustomerMaskedColumns()) {
    sql += ", " + c.name + " = CASE WHEN " + c.name + " IS NULL THEN NULL ELSE " +
           (c.mask.empty() ? std::string("NULL") : "'" + c.mask + "'") + " END";
  }
  std::ofstream(script) << sql << ";\n";
}

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

struct Run {
  double seconds = 0;
  double peak_mb = 0;  // KokyakuEdit's peak resident memory, as it reported it
};

// A program to its end, with `input` (if any) as its standard input.
Run RunProcess(std::vector<std::string> args, const fs::path& input) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (!input.empty()) {
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, input.c_str(), O_RDONLY, 0);
  }
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  auto start = Clock::now();
  pid_t pid = -1;
  if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
    Fail("cannot start " + args[0]);
  }
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  waitpid(pid, &status, 0);
  Run run;
  run.seconds = Seconds(Clock::now() - start);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) Fail(args[0] + " failed");
  return run;
}

// sqlite3 on the database with the script as its input.
Run RunSqlite3(const fs::path& database, const fs::path& script) {
  return RunProcess({"sqlite3", "-bail", database.string()}, script);
}

// This program again, running KokyakuEdit alone on the local database
// below `base` (see EditAlone).
Run RunKokyakuEdit(const fs::path& base) {
  Run run = RunProcess({"/proc/self/exe", "--edit", base.string()}, {});
  std::ifstream(base / "edit_peak_kb") >> run.peak_mb;
  run.peak_mb /= 1024.0;
  return run;
}

// The child's side: the program folder and drive root below `base`. Its peak
// resident memory goes to a file: the one the kernel keeps for a child counts
// the parent's memory it was started from.
int EditAlone(const fs::path& base) {
  setenv("VARNEL_DRIVE_ROOT", (base / "drives").c_str(), 1);
  varnel::platform::OverrideProgramFolder((base / "program").string());
  const bool done = varnel::KokyakuEdit(varnel::platform::Variant(0)) == -1;
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) {
      std::ofstream(base / "edit_peak_kb") << std::atol(line.c_str() + 6);
    }
  }
  return done ? 0 : 1;
}

// Every row of the file in one text, to show that all three did the same.
std::string Content(const fs::path& file) {
  sqlite3* db = nullptr;
  sqlite3_open(file.c_str(), &db);
  sqlite3_stmt* query = nullptr;
  sqlite3_prepare_v2(db, "SELECT * FROM 顧客マスタ ORDER BY 顧客コード", -1, &query, nullptr);
  std::string all;
  while (sqlite3_step(query) == SQLITE_ROW) {
    for (int c = 0; c < sqlite3_column_count(query); ++c) {
      const unsigned char* text = sqlite3_column_text(query, c);
      all += text ? reinterpret_cast<const char*>(text) : "<NULL>";
      all += '\t';
    }
    all += '\n';
  }
  sqlite3_finalize(query);
  sqlite3_close(db);
  return all;
}

// A pragma's value as the data layer's connections see it; the sync level
// by its name.
std::string Pragma(const fs::path& file, const char* name) {
  namespace db = varnel::platform::db;
  db::Connection cn;
  cn.Open("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + file.string() + ";");
  db::Recordset rs = cn.Execute(std::string("PRAGMA ") + name);
  std::string value = rs.Eof() ? "?" : rs.Fields(rs.FieldNames().front()).ToText();
  if (std::string(name) == "synchronous") {
    const char* levels[] = {"OFF", "NORMAL", "FULL", "EXTRA"};
    if (value.size() == 1 && value[0] >= '0' && value[0] <= '3') value = levels[value[0] - '0'];
  }
  return value;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--edit") return EditAlone(argv[2]);
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  const int cpu = varnel::bench::PinToOneProcessor();
  char base_template[] = "/var/tmp/bench-kokyaku-XXXXXX";
  if (!mkdtemp(base_template)) Fail("no temporary folder");
  const fs::path base = base_template;
  try {
    setenv("VARNEL_DRIVE_ROOT", (base / "drives").c_str(), 1);
    fs::create_directories(base / "program");
    varnel::platform::OverrideProgramFolder((base / "program").string());
    const fs::path master = base / "master.sqlite";
    const fs::path local = varnel::platform::MapPath("c:/front/Borkel.mdb");
    fs::create_directories(local.parent_path());
    Seed(master);
    const double file_mb = static_cast<double>(fs::file_size(master)) / (1024.0 * 1024.0);
    const std::string layer_sync = Pragma(master, "synchronous");
    WriteScript(master, base / "per_row.sql", "PRAGMA synchronous = " + layer_sync + ";\n");
    WriteSetBasedScript(base / "set_based.sql");

    const fs::path same = base / "per_row.sqlite", set = base / "set_based.sqlite";
    std::vector<double> edit, per_row, set_based, edit_mb;
    for (int round = 0; round < rounds; ++round) {
      for (const fs::path& copy : {local, same, set}) {
        fs::copy_file(master, copy, fs::copy_options::overwrite_existing);
      }
      // Alternate the order so that neither side always runs on a warmer disk.
      Run e, p;
      if (round % 2 == 0) {
        e = RunKokyakuEdit(base);
        p = RunSqlite3(same, base / "per_row.sql");
      } else {
        p = RunSqlite3(same, base / "per_row.sql");
        e = RunKokyakuEdit(base);
      }
      edit.push_back(e.seconds);
      edit_mb.push_back(e.peak_mb);
      per_row.push_back(p.seconds);
      set_based.push_back(RunSqlite3(set, base / "set_based.sql").seconds);
    }
    const std::string masked = Content(local);
    if (masked != Content(same) || masked != Content(set) || masked == Content(master)) {
      Fail("the passes left different files");
    }

    using varnel::bench::Median;
    const double e = Median(edit), p = Median(per_row), s = Median(set_based),
                 e_mb = Median(edit_mb);
    varnel::bench::PrintPinning(cpu);
    std::printf("%d customers, master file %.1f MB, journal_mode=%s, synchronous=%s\n", kRows,
                file_mb, Pragma(local, "journal_mode").c_str(), layer_sync.c_str());
    std::printf("%ld rows per transaction, median of %d rounds\n",
                varnel::kKokyakuRowsPerTransaction, rounds);
    auto row = [](const std::string& what, double seconds) {
      std::printf("  %-32s %7.2f s %9.0f rows/s\n", what.c_str(), seconds, kRows / seconds);
    };
    row("KokyakuEdit", e);
    row("sqlite3, per-row script", p);
    row("sqlite3, one set-based UPDATE", s);
    std::printf("  rounds (KokyakuEdit / per-row script):");
    for (std::size_t i = 0; i < edit.size(); ++i) std::printf(" %.2f/%.2f", edit[i], per_row[i]);
    std::printf("\n");
    std::printf("  KokyakuEdit peak memory %.1f MB\n", e_mb);
    varnel::bench::PrintRatio("KokyakuEdit / per-row script, same sync", e / p, 1.5);
    varnel::bench::PrintRatio("KokyakuEdit peak memory / master file", e_mb / file_mb, 2.0);
    std::printf("KokyakuEdit / set-based UPDATE: %.2fx (reference)\n", e / s);
  } catch (const varnel::platform::Error& e) {
    std::fprintf(stderr, "error %ld: %s\n", e.Number(), e.Description().c_str());
    fs::remove_all(base);
    return 1;
  }
  fs::remove_all(base);
  return 0;
}
