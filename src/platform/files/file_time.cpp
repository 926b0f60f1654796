/*
 * Converts between the two-word file time (100-nanosecond ticks counted from 1601-01-01) and
 * calendar fields using std::chrono. Ticks and kEpoch1601 are the unit and origin that both
 * directions share. Neither direction applies a time zone, so the fields and the ticks stand for
 * the same wall-clock reading.
 */
#include "platform/files/file_time.h"

#include <chrono>

namespace varnel::platform {
namespace {

using Ticks = std::chrono::duration<std::int64_t, std::ratio<1, 10'000'000>>;

constexpr std::chrono::sys_days kEpoch1601 =
    std::chrono::sys_days{std::chrono::year{1601} / std::chrono::January / 1};

}  // namespace

bool FileTimeToSystemTime(const FileTime& time, SystemTime& out) {
  using namespace std::chrono;
  std::uint64_t raw = (static_cast<std::uint64_t>(time.high) << 32) | time.low;
  // A raw value with the top bit set would become negative as a signed tick count, so it is
  // refused and out is left as it was.
  if (raw >= 0x8000000000000000ULL) return false;
  auto point = kEpoch1601 + Ticks{static_cast<std::int64_t>(raw)};
  // The point is split at midnight: days holds the date, and the remainder is the time of day, cut
  // to whole milliseconds.
  auto days = floor<std::chrono::days>(point);
  year_month_day ymd{days};
  hh_mm_ss hms{duration_cast<milliseconds>(point - days)};
  out.year = static_cast<int>(ymd.year());
  out.month = static_cast<int>(static_cast<unsigned>(ymd.month()));
  out.day = static_cast<int>(static_cast<unsigned>(ymd.day()));
  // c_encoding counts Sunday as 0, as SystemTime expects.
  out.day_of_week = static_cast<int>(weekday{days}.c_encoding());
  out.hour = static_cast<int>(hms.hours().count());
  out.minute = static_cast<int>(hms.minutes().count());
  out.second = static_cast<int>(hms.seconds().count());
  out.milliseconds = static_cast<int>(hms.subseconds().count());
  return true;
}

FileTime FileTimeFromFields(int year, int month, int day, int hour, int minute, int second,
                            int milliseconds) {
  using namespace std::chrono;
  // Checked before any arithmetic, so that no field can overflow it.
  if (year < 1601 || year > 30827 || month < 1 || month > 12 || day < 1 || day > 31 || hour < 0 ||
      hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 60 || milliseconds < 0 ||
      milliseconds > 999) {
    // An all-zero FileTime is the answer for every rejected input.
    return {};
  }
  year_month_day ymd{std::chrono::year{year}, std::chrono::month{static_cast<unsigned>(month)},
                     std::chrono::day{static_cast<unsigned>(day)}};
  // The range checks accept day 31 for any month; ok() refuses a day past the month's end, such as
  // the 30th of February.
  if (!ymd.ok()) return {};
  sys_days date{ymd};
  // Each part is converted to ticks and summed; with the year capped at 30827 the sum stays within
  // the signed 64-bit range. A second of 60 simply lands on the first second of the next minute.
  auto ticks = duration_cast<Ticks>(date - kEpoch1601) + duration_cast<Ticks>(hours{hour}) +
               duration_cast<Ticks>(minutes{minute}) + duration_cast<Ticks>(seconds{second}) +
               duration_cast<Ticks>(std::chrono::milliseconds{milliseconds});
  if (ticks.count() < 0) return {};
  auto raw = static_cast<std::uint64_t>(ticks.count());
  // The low word takes the bottom 32 bits and the high word the rest, the reverse of the join in
  // FileTimeToSystemTime.
  return FileTime{static_cast<std::uint32_t>(raw), static_cast<std::uint32_t>(raw >> 32)};
}

}  // namespace varnel::platform
