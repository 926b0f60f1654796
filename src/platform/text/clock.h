// The one clock of the system: local wall-clock time in whole seconds. Tests
// pin it (or make it advance) through SetClock.
#pragma once

#include <chrono>
#include <functional>

namespace varnel::platform {

// A date and time of day in local time; a date alone is at midnight.
using DateTime = std::chrono::local_seconds;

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
