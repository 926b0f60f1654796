// Appends 100,000 lines through ErrLogOut and the same bytes through a plain
// fprintf + fflush loop, and prints lines per second of both and their ratio.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "common/log/log.h"
#include "common/state/state.h"
#include "platform/files/paths.h"
#include "platform/text/ansi_codepage.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kLines = 100000;

double Seconds(Clock::time_point since) {
  return std::chrono::duration<double>(Clock::now() - since).count();
}

}  // namespace

int main() {
  using namespace varnel;
  std::string stamped = platform::ProgramFolder() + "/version_stamped";
  std::string base = (fs::temp_directory_path() / "varnel-bench-XXXXXX").string();
  if (!mkdtemp(base.data())) return 1;
  platform::OverrideProgramFolder(base);
  platform::OverrideExeName("Kelvar");
  std::error_code ec;
  fs::copy_file(stamped, base + "/Kelvar", ec);  // stamped lines, as in the shop

  const std::string message = "Kelvar(MdbConnect):接続できません。it's a test";
  std::string sample = message;
  ErrLogOut(sample, "YES");
  const std::string bytes = platform::ToAnsi(sample) + "\r\n";
  fs::remove(base + "/err.log");

  auto start = Clock::now();
  for (int i = 0; i < kLines; ++i) {
    std::string text = message;
    ErrLogOut(text, "YES");
  }
  double logger = Seconds(start);

  std::FILE* f = std::fopen((base + "/plain.log").c_str(), "ab");
  if (!f) return 1;
  start = Clock::now();
  for (int i = 0; i < kLines; ++i) {
    std::fprintf(f, "%s", bytes.c_str());
    std::fflush(f);
  }
  double plain = Seconds(start);
  std::fclose(f);

  std::printf("ErrLogOut        %10.0f lines/s\n", kLines / logger);
  std::printf("fprintf + fflush %10.0f lines/s\n", kLines / plain);
  std::printf("ratio (time)     %10.2f\n", logger / plain);
  fs::remove_all(base, ec);
  return 0;
}
