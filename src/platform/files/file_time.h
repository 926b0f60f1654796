// File times as the platform's directory entries carry them: 100-nanosecond
// ticks since 1601-01-01, split into two 32-bit words, and their calendar
// fields (FileTimeToSystemTime, no time-zone conversion).
#pragma once

#include <cstdint>

namespace varnel::platform {

struct FileTime {
  std::uint32_t low = 0;
  std::uint32_t high = 0;
};

struct SystemTime {
  int year = 0;
  int month = 0;
  int day_of_week = 0;  // 0 = Sunday
  int day = 0;
  int hour = 0;
  int minute = 0;
  int second = 0;
  int milliseconds = 0;
};

// False (and `out` untouched) for a time beyond the calendar's range.
bool FileTimeToSystemTime(const FileTime& time, SystemTime& out);

// The file time of calendar fields taken as they are (no time-zone
// conversion); 0 for a field out of its range (a year before 1601 or after
// 30827, an hour past 23, a day the month does not have, ...).
FileTime FileTimeFromFields(int year, int month, int day, int hour, int minute, int second,
                            int milliseconds = 0);

}  // namespace varnel::platform
