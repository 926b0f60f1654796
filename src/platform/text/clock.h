// The one clock of the system: local wall-clock time in whole seconds. Tests
// pin it (or make it advance) through SetClock.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

namespace varnel::platform {

// A date and time of day in local time; a date alone is at midnight.
using DateTime = std::chrono::local_seconds;

// A date and time with its fraction of a second, as databases keep it: in
// ticks of 100 ns, the finest a database column holds (datetime2(7)).
using Ticks = std::chrono::duration<std::int64_t, std::ratio<1, 10'000'000>>;
using PreciseDateTime = std::chrono::local_time<Ticks>;

struct CivilTime {
  int year = 0;
  unsigned month = 0, day = 0;
  int hour = 0, minute = 0, second = 0;
};

DateTime Now();
void SetClock(std::function<DateTime()> clock);
void ResetClock();

DateTime MakeDateTime(int year, unsigned month, unsigned day, int hour = 0, int minute = 0,
                      int second = 0);
CivilTime Split(DateTime t);
bool IsValidDate(int year, unsigned month, unsigned day);

}  // namespace varnel::platform
