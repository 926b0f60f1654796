// What the benchmarks that set the system beside its floor share: both sides
// pinned to one processor (as taskset does; the processors of one machine
// can differ by more than half), rounds that alternate which side runs first,
// medians, and the ratio printed next to its target.
#pragma once

#include <sched.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace varnel::bench {

// Pins this process, and every process it starts from now on, to one
// processor: the one VARNEL_BENCH_CPU names, else the last it may run on.
// Returns that processor, or -1 when pinning failed (the figures then say so).
inline int PinToOneProcessor() {
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) return -1;
  int cpu = -1;
  if (const char* given = std::getenv("VARNEL_BENCH_CPU"); given && *given) {
    cpu = std::atoi(given);
  } else {
    for (int i = 0; i < CPU_SETSIZE; ++i) {
      if (CPU_ISSET(i, &allowed)) cpu = i;
    }
  }
  if (cpu < 0 || cpu >= CPU_SETSIZE) return -1;
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(cpu, &one);
  return sched_setaffinity(0, sizeof one, &one) == 0 ? cpu : -1;
}

inline void PrintPinning(int cpu) {
  if (cpu >= 0) {
    std::printf("both sides pinned to processor %d\n", cpu);
  } else {
    std::printf("NOT pinned to one processor: the ratios may swing\n");
  }
}

inline double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// "<what>: 1.12x (target <= 1.2x, met)"
inline void PrintRatio(const std::string& what, double ratio, double target) {
  std::printf("%s: %.2fx (target <= %gx, %s)\n", what.c_str(), ratio, target,
              ratio <= target ? "met" : "MISSED");
}

}  // namespace varnel::bench
