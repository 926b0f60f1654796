// Appends lines through ErrLogOut and the same bytes through two floors: a
// plain fprintf + fflush loop (nothing synced) and write + fdatasync per line
// (each line on the disk before the next, the least a logger that keeps its
// lines can do). Rounds alternate which side goes first, all pinned to one
// processor; prints lines per second (medians) and the logger's ratios.
// Usage: bench_err_log_out [lines per round] [rounds]
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "common/log/log.h"
#include "common/state/state.h"
#include "platform/files/paths.h"
#include "platform/text/ansi_codepage.h"
#include "side_by_side.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) {
  return std::chrono::duration<double>(Clock::now() - since).count();
}

}  // namespace

int main(int argc, char** argv) {
  using namespace varnel;
  const int lines = argc > 1 ? std::atoi(argv[1]) : 1000;
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 5;
  if (lines <= 0 || rounds <= 0) {
    std::fprintf(stderr, "usage: bench_err_log_out [lines per round] [rounds]\n");
    return 2;
  }
  const int cpu = bench::PinToOneProcessor();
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

  auto logger = [&] {
    for (int i = 0; i < lines; ++i) {
      std::string text = message;
      ErrLogOut(text, "YES");
    }
  };
  auto plain = [&] {
    std::FILE* f = std::fopen((base + "/plain.log").c_str(), "ab");
    if (!f) std::exit(1);
    for (int i = 0; i < lines; ++i) {
      std::fprintf(f, "%s", bytes.c_str());
      std::fflush(f);
    }
    std::fclose(f);
  };
  auto synced = [&] {
    int fd =
        ::open((base + "/synced.log").c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) std::exit(1);
    for (int i = 0; i < lines; ++i) {
      if (::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()) ||
          ::fdatasync(fd) != 0) {
        std::exit(1);
      }
    }
    ::close(fd);
  };
  struct Side {
    const char* name;
    std::function<void()> run;
    std::vector<double> rates;
  };
  std::vector<Side> sides = {{"ErrLogOut", logger, {}},
                             {"fprintf + fflush", plain, {}},
                             {"write + fdatasync", synced, {}}};
  for (int round = 0; round < rounds; ++round) {
    for (std::size_t k = 0; k < sides.size(); ++k) {
      Side& side = sides[(k + static_cast<std::size_t>(round)) % sides.size()];
      auto start = Clock::now();
      side.run();
      side.rates.push_back(lines / Seconds(start));
    }
  }

  bench::PrintPinning(cpu);
  std::printf("%d rounds of %d lines\n", rounds, lines);
  for (const Side& side : sides) {
    std::printf("%-18s %10.0f lines/s\n", side.name, bench::Median(side.rates));
  }
  const double logger_rate = bench::Median(sides[0].rates);
  std::printf("ratio (time) to fprintf + fflush  %8.2f\n",
              bench::Median(sides[1].rates) / logger_rate);
  std::printf("ratio (time) to write + fdatasync %8.2f\n",
              bench::Median(sides[2].rates) / logger_rate);
  fs::remove_all(base, ec);
  return 0;
}
