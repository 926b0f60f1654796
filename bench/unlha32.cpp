// Our LZH archiver (-lh5-) against gzip -6, side by side in one run on the
// same files: a 20 MB text of CP932 log lines and a 10 MB database file.
// Prints both sizes and speeds and the two ratios next to their targets:
// archive size at most 1.15x gzip's, speed at least 0.8x gzip's.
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
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/lzh/unlha32.h"
#include "platform/text/ansi_codepage.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kRounds = 5;
constexpr std::size_t kTextBytes = 20'000'000;

double Seconds(Clock::time_point since) {
  return std::chrono::duration<double>(Clock::now() - since).count();
}

// Lines as the programs of a shop write them into err.log and Haishin.log.
void MakeLogText(const fs::path& file) {
  static const char* exes[] = {"Kelvar", "Galdrin", "BrontalPro", "BorkelCTI"};
  static const char* tags[] = {"MdbConnect", "MsdeConnect", "CollectMain", "LoginCheck",
                               "ErrLogSend", "MDBDataSend", "VerUpTreat",  "Init",
                               "HaitaSet",   "TreatLogSet"};
  static const char* messages[] = {"FTPサーバに接続できませんでした",
                                   "送信できませんでした(borkel.dat)",
                                   "[Microsoft][ODBC SQL Server Driver]タイムアウトに達しました。",
                                   "型が一致しません。",
                                   "ファイルが見つかりません。",
                                   "圧縮に失敗しました。",
                                   "接続できません: ",
                                   "行を処理しました: ",
                                   "店舗コードの更新に失敗しました: ",
                                   "エラーを特定できません"};
  std::mt19937 gen(20240305);
  auto pick = [&gen](unsigned n) { return static_cast<unsigned>(gen() % n); };
  std::string text;
  text.reserve(kTextBytes + 200);
  while (text.size() < kTextBytes) {
    std::string message = messages[pick(static_cast<unsigned>(std::size(messages)))];
    if (message.back() == ' ') message += std::to_string(pick(1000000));
    char stamp[64];
    std::snprintf(stamp, sizeof stamp, "2024年%u月%u日%u:%02u:%02u(1.2.%u) - ", 1 + pick(12),
                  1 + pick(28), pick(24), pick(60), pick(60), pick(20));
    text += varnel::platform::ToAnsi(
                std::string(stamp) + exes[pick(static_cast<unsigned>(std::size(exes)))] + "(" +
                tags[pick(static_cast<unsigned>(std::size(tags)))] + "):" + message) +
            "\r\n";
  }
  std::ofstream(file, std::ios::binary)
      .write(text.data(), static_cast<std::streamsize>(text.size()));
}

// A customer table of a shop database, as the data uploads carry it.
void MakeDataFile(const fs::path& file) {
  sqlite3* db = nullptr;
  if (sqlite3_open(file.c_str(), &db) != SQLITE_OK) throw std::runtime_error("sqlite3_open");
  sqlite3_exec(db,
               "CREATE TABLE 顧客マスタ (会員番号 TEXT, 氏名 TEXT, 住所 TEXT, 電話 TEXT,"
               " 金額 INTEGER, 登録日 TEXT); BEGIN;",
               nullptr, nullptr, nullptr);
  sqlite3_stmt* insert = nullptr;
  sqlite3_prepare_v2(db, "INSERT INTO 顧客マスタ VALUES (?, ?, ?, ?, ?, ?)", -1, &insert, nullptr);
  static const char* family[] = {"山田", "佐藤", "鈴木", "高橋", "田中", "伊藤", "渡辺", "中村"};
  static const char* given[] = {"太郎", "花子", "一郎", "美咲"};
  static const char* wards[] = {"港区", "新宿区", "渋谷区", "中央区"};
  std::mt19937 gen(10);
  auto pick = [&gen](unsigned n) { return static_cast<unsigned>(gen() % n); };
  for (int i = 0; i < 120000; ++i) {
    char number[16], address[96], phone[24], date[16];
    std::snprintf(number, sizeof number, "%010u", pick(1000000000));
    std::snprintf(address, sizeof address, "東京都%s%u-%u-%u", wards[pick(4)], 1 + pick(9),
                  1 + pick(30), 1 + pick(20));
    std::snprintf(phone, sizeof phone, "03-%04u-%04u", pick(10000), pick(10000));
    std::snprintf(date, sizeof date, "2024/%02u/%02u", 1 + pick(12), 1 + pick(28));
    std::string name = std::string(family[pick(8)]) + given[pick(4)];
    sqlite3_bind_text(insert, 1, number, -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(insert, 2, name.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(insert, 3, address, -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(insert, 4, phone, -1, SQLITE_TRANSIENT);
    sqlite3_bind_int(insert, 5, static_cast<int>(pick(100000)));
    sqlite3_bind_text(insert, 6, date, -1, SQLITE_TRANSIENT);
    sqlite3_step(insert);
    sqlite3_reset(insert);
  }
  sqlite3_finalize(insert);
  sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr);
  sqlite3_close(db);
}

// gzip -6 -c file > out; seconds taken.
double Gzip(const fs::path& file, const fs::path& out) {
  std::vector<std::string> argv = {"gzip", "-6", "-c", file.string()};
  std::vector<char*> args;
  for (auto& a : argv) args.push_back(a.data());
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = -1;
  auto start = Clock::now();
  if (posix_spawnp(&pid, "gzip", &actions, nullptr, args.data(), environ) != 0) {
    throw std::runtime_error("cannot start gzip");
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  double seconds = Seconds(start);
  posix_spawn_file_actions_destroy(&actions);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error("gzip failed");
  return seconds;
}

// A new archive of the one file; seconds taken.
double Archive(const fs::path& file, const fs::path& base) {
  fs::remove(base.string() + ".lzh");
  char output[255];
  auto start = Clock::now();
  int rc = varnel::platform::Unlha(0, "a -n " + base.string() + " " + file.string(), output,
                                   sizeof output);
  double seconds = Seconds(start);
  if (rc != 0) throw std::runtime_error(std::string("Unlha failed: ") + output);
  return seconds;
}

}  // namespace

int main() {
  std::string base = (fs::temp_directory_path() / "varnel-bench-XXXXXX").string();
  if (!mkdtemp(base.data())) return 1;
  const fs::path dir = base;
  int rc = 0;
  try {
    const std::vector<std::pair<const char*, fs::path>> files = {{"log text", dir / "mixed.log"},
                                                                 {"data file", dir / "data.db"}};
    MakeLogText(files[0].second);
    MakeDataFile(files[1].second);

    std::printf("%-10s %10s %12s %12s %8s %10s %10s %8s\n", "", "MB", "lzh bytes", "gzip bytes",
                "size", "lzh MB/s", "gzip MB/s", "speed");
    double all_in = 0, all_lzh = 0, all_gzip = 0, all_lzh_s = 0, all_gzip_s = 0;
    for (const auto& [label, file] : files) {
      std::vector<double> ours, theirs;
      // Alternating rounds, so that load on the machine falls on both alike.
      for (int round = 0; round < kRounds; ++round) {
        ours.push_back(Archive(file, dir / "out"));
        theirs.push_back(Gzip(file, dir / "out.gz"));
      }
      const double in = static_cast<double>(fs::file_size(file));
      const double lzh = static_cast<double>(fs::file_size(dir / "out.lzh"));
      const double gz = static_cast<double>(fs::file_size(dir / "out.gz"));
      const double our_s = *std::min_element(ours.begin(), ours.end());
      const double gzip_s = *std::min_element(theirs.begin(), theirs.end());
      std::printf("%-10s %10.1f %12.0f %12.0f %7.3fx %10.1f %10.1f %7.2fx\n", label, in / 1e6, lzh,
                  gz, lzh / gz, in / 1e6 / our_s, in / 1e6 / gzip_s, gzip_s / our_s);
      all_in += in;
      all_lzh += lzh;
      all_gzip += gz;
      all_lzh_s += our_s;
      all_gzip_s += gzip_s;
    }
    std::printf("%-10s %10.1f %12.0f %12.0f %7.3fx %10.1f %10.1f %7.2fx\n", "both", all_in / 1e6,
                all_lzh, all_gzip, all_lzh / all_gzip, all_in / 1e6 / all_lzh_s,
                all_in / 1e6 / all_gzip_s, all_gzip_s / all_lzh_s);
    std::printf(
        "best of %d alternating rounds; targets: size at most 1.15x gzip -6, "
        "speed at least 0.8x gzip -6\n",
        kRounds);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "bench_unlha32: %s\n", e.what());
    rc = 1;
  }
  std::error_code ec;
  fs::remove_all(dir, ec);
  return rc;
}
