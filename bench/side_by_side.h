// What the benchmarks that time two sides in one run share: every program on
// one processor, and the median of the rounds.
#pragma once

#include <sched.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace varnel::bench {

// Pins this process, and so every program it starts, to one processor, as
// taskset does: the machine's processors need not be equally fast. The
// processor is VARNEL_BENCH_CPU, else the last one the process may use.
// Returns it, or -1 when the process could not be pinned.
inline int PinToOneProcessor() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) != 0) return -1;
  int cpu = -1;
  if (const char* chosen = std::getenv("VARNEL_BENCH_CPU")) {
    cpu = std::atoi(chosen);
  } else {
    for (int i = 0; i < CPU_SETSIZE; ++i) {
      if (CPU_ISSET(i, &set)) cpu = i;
    }
  }
  if (cpu < 0 || cpu >= CPU_SETSIZE) return -1;
  CPU_ZERO(&set);
  CPU_SET(cpu, &set);
  return sched_setaffinity(0, sizeof set, &set) == 0 ? cpu : -1;
}

inline double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

}  // namespace varnel::bench
