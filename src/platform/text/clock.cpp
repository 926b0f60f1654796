/*
 * Now answers from the function pinned by SetClock when one is set, and otherwise from the
 * system's local time in whole seconds. The pinned function is one process-wide static, shared by
 * every caller until ResetClock empties it. MakeDateTime, Split and IsValidDate convert between
 * DateTime and calendar fields through std::chrono.
 */
#include "platform/text/clock.h"

#include <ctime>

namespace varnel::platform {
namespace {

// A function-local static built on first use; an empty function means no clock is pinned.
std::function<DateTime()>& PinnedClock() {
  static std::function<DateTime()> clock;
  return clock;
}

DateTime SystemNow() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // tm_year counts years from 1900 and tm_mon counts months from 0, so both are shifted here.
  return MakeDateTime(local.tm_year + 1900, static_cast<unsigned>(local.tm_mon + 1),
                      static_cast<unsigned>(local.tm_mday), local.tm_hour, local.tm_min,
                      local.tm_sec);
}

}  // namespace

DateTime Now() {
  auto& pinned = PinnedClock();
  return pinned ? pinned() : SystemNow();
}

void SetClock(std::function<DateTime()> clock) { PinnedClock() = std::move(clock); }

void ResetClock() { PinnedClock() = nullptr; }

DateTime MakeDateTime(int year, unsigned month, unsigned day, int hour, int minute, int second) {
  using namespace std::chrono;
  local_days days{std::chrono::year{year} / std::chrono::month{month} / std::chrono::day{day}};
  // Hour, minute and second are added as durations, so 25 hours carries into the next day.
  return DateTime{days} + hours{hour} + minutes{minute} + seconds{second};
}

CivilTime Split(DateTime t) {
  using namespace std::chrono;
  // Uses floor rather than a truncating cast, so a time before the epoch still yields its own day
  // and a non-negative time of day.
  auto days = floor<std::chrono::days>(t);
  year_month_day ymd{days};
  hh_mm_ss hms{t - days};
  return CivilTime{static_cast<int>(ymd.year()),
                   static_cast<unsigned>(ymd.month()),
                   static_cast<unsigned>(ymd.day()),
                   static_cast<int>(hms.hours().count()),
                   static_cast<int>(hms.minutes().count()),
                   static_cast<int>(hms.seconds().count())};
}

bool IsValidDate(int year, unsigned month, unsigned day) {
  using namespace std::chrono;
  return year_month_day{std::chrono::year{year}, std::chrono::month{month}, std::chrono::day{day}}
      .ok();
}

}  // namespace varnel::platform
