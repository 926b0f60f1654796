/*
 * Formats and parses date and time text in fixed forms: the long date with the 年, 月 and 日 markers,
 * the long time h:mm:ss, the short date yyyy/mm/dd, and a general form that picks among these.
 * ReadNumber and ReadTime consume the string_view they are given, so each parsing step continues
 * where the last one stopped. A time without a date lands on the kDayZeroYear/12/30 day, and
 * FormatGeneralDate shows such a value as the time alone.
 */
#include "platform/text/regional.h"

#include "platform/text/ascii_text.h"

namespace varnel::platform {
namespace {

// VB keeps a time without a date on 1899-12-30, its day zero.
constexpr int kDayZeroYear = 1899;

// Reads at most max_digits digits: "12345" with 4 gives 1234 and leaves "5". It returns true when
// at least one digit was read.
bool ReadNumber(std::string_view& s, int max_digits, int& out) {
  int digits = 0;
  out = 0;
  while (!s.empty() && s.front() >= '0' && s.front() <= '9' && digits < max_digits) {
    out = out * 10 + (s.front() - '0');
    s.remove_prefix(1);
    ++digits;
  }
  return digits > 0;
}

// A fraction of a second as databases write it, in ticks: digits past the
// seventh are below a tick and dropped.
Ticks ReadFraction(std::string_view& s) {
  std::int64_t ticks = 0;
  int digits = 0;
  while (!s.empty() && s.front() >= '0' && s.front() <= '9') {
    if (digits < 7) {
      ticks = ticks * 10 + (s.front() - '0');
      ++digits;
    }
    s.remove_prefix(1);
  }
  // Pads to seven digits: ".5" reads 5, then becomes 5000000 ticks, half a second.
  for (; digits < 7; ++digits) ticks *= 10;
  return Ticks{ticks};
}

bool ReadTime(std::string_view& s, int& h, int& m, int& sec, Ticks& fraction) {
  sec = 0;
  fraction = Ticks{0};
  // Hour and minute are required; seconds and fraction are optional, so "9:05" gives 9, 5 and 0.
  if (!ReadNumber(s, 2, h) || s.empty() || s.front() != ':') return false;
  s.remove_prefix(1);
  if (!ReadNumber(s, 2, m)) return false;
  if (!s.empty() && s.front() == ':') {
    s.remove_prefix(1);
    if (!ReadNumber(s, 2, sec)) return false;
    if (!s.empty() && s.front() == '.') {
      s.remove_prefix(1);
      fraction = ReadFraction(s);
    }
  }
  // Ranges are checked only after reading, so "24:00" is consumed but refused.
  return h < 24 && m < 60 && sec < 60;
}

// Appends a non-negative number with at least `width` digits (the logger
// formats every line, so this stays off printf).
void AppendNumber(std::string& out, int value, int width) {
  char digits[16];
  int n = 0;
  do {
    digits[n++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value > 0 && n < 16);
  // Pads with zeros ahead of the reversed digits: 7 at width 2 appends "07".
  for (int i = n; i < width; ++i) out += '0';
  while (n > 0) out += digits[--n];
}

}  // namespace

std::string FormatLongDate(DateTime t) {
  CivilTime c = Split(t);
  std::string out;
  AppendNumber(out, c.year, 4);
  out += "年";
  AppendNumber(out, static_cast<int>(c.month), 1);
  out += "月";
  AppendNumber(out, static_cast<int>(c.day), 1);
  out += "日";
  return out;
}

std::string FormatLongTime(DateTime t) {
  CivilTime c = Split(t);
  std::string out;
  AppendNumber(out, c.hour, 1);
  out += ':';
  AppendNumber(out, c.minute, 2);
  out += ':';
  AppendNumber(out, c.second, 2);
  return out;
}

std::string FormatShortDate(DateTime t) {
  CivilTime c = Split(t);
  std::string out;
  AppendNumber(out, c.year, 4);
  out += '/';
  AppendNumber(out, static_cast<int>(c.month), 2);
  out += '/';
  AppendNumber(out, static_cast<int>(c.day), 2);
  return out;
}

std::string FormatGeneralDate(DateTime t) {
  CivilTime c = Split(t);
  bool midnight = c.hour == 0 && c.minute == 0 && c.second == 0;
  // A day-zero value with a time prints as the time alone. Day zero at midnight falls through to
  // the short date.
  if (c.year == kDayZeroYear && c.month == 12 && c.day == 30 && !midnight) {
    return FormatLongTime(t);
  }
  if (midnight) return FormatShortDate(t);
  return FormatShortDate(t) + " " + FormatLongTime(t);
}

std::optional<PreciseDateTime> ParsePreciseDateText(std::string_view text) {
  std::string_view s = TrimBlanks(text);
  int h = 0, m = 0, sec = 0;
  Ticks fraction{0};
  {
    // The time-only form is tried on a copy, so on failure s still starts at the beginning for the
    // date form. The fields are reset because the failed try may have set them.
    std::string_view probe = s;
    if (ReadTime(probe, h, m, sec, fraction) && probe.empty()) {
      return MakeDateTime(kDayZeroYear, 12, 30, h, m, sec) + fraction;
    }
  }
  h = m = sec = 0;
  fraction = Ticks{0};
  int year, month, day;
  // The separator after the year must repeat after the month, so text mixing / and - is refused.
  if (!ReadNumber(s, 4, year) || s.empty() || (s.front() != '/' && s.front() != '-')) {
    return std::nullopt;
  }
  char sep = s.front();
  s.remove_prefix(1);
  if (!ReadNumber(s, 2, month) || s.empty() || s.front() != sep) return std::nullopt;
  s.remove_prefix(1);
  if (!ReadNumber(s, 2, day)) return std::nullopt;
  // IsValidDate refuses a day past the month's end, such as day 30 of month 2.
  if (!IsValidDate(year, static_cast<unsigned>(month), static_cast<unsigned>(day))) {
    return std::nullopt;
  }
  if (!s.empty()) {
    if (s.front() != ' ' && s.front() != 'T') return std::nullopt;
    // One separator is consumed and further blanks are trimmed; trailing blanks were already
    // trimmed at the start.
    s = TrimBlanks(s.substr(1));
    if (!ReadTime(s, h, m, sec, fraction) || !s.empty()) return std::nullopt;
  }
  return MakeDateTime(year, static_cast<unsigned>(month), static_cast<unsigned>(day), h, m, sec) +
         fraction;
}

std::optional<DateTime> ParseDateText(std::string_view text) {
  std::optional<PreciseDateTime> t = ParsePreciseDateText(text);
  if (!t) return std::nullopt;
  // floor drops the fraction, so 12:00:00.9 becomes 12:00:00 and never rounds up to the next
  // second.
  return std::chrono::floor<std::chrono::seconds>(*t);
}

std::optional<DateTime> ParseLongDateTime(std::string_view text) {
  std::string_view s = text;
  int year, month, day, h, m, sec;
  Ticks fraction{0};
  // Matches a marker byte for byte as UTF-8 and advances past it.
  auto unit = [&s](std::string_view word) {
    if (s.substr(0, word.size()) != word) return false;
    s.remove_prefix(word.size());
    return true;
  };
  // Unlike ParseDateText, this allows no blanks: the time must follow 日 directly, and a fraction
  // is read but dropped.
  if (!ReadNumber(s, 4, year) || !unit("年") || !ReadNumber(s, 2, month) || !unit("月") ||
      !ReadNumber(s, 2, day) || !unit("日") || !ReadTime(s, h, m, sec, fraction) || !s.empty() ||
      !IsValidDate(year, static_cast<unsigned>(month), static_cast<unsigned>(day))) {
    return std::nullopt;
  }
  return MakeDateTime(year, static_cast<unsigned>(month), static_cast<unsigned>(day), h, m, sec);
}

}  // namespace varnel::platform
