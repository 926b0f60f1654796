/*
 * Turns the lines of FTP directory listings into FindData entries. ParseMlsdLine reads the
 * semicolon-separated facts before the first blank and takes the rest of the line as the name.
 * ParseListLine trims line ends and sends lines that start with a digit to the DOS reader and all
 * others to the Unix one, which first finds the date columns and from them the size and the name.
 * All three drop "." and "..", build attributes through Attributes and store the size as two
 * 32-bit halves. HasWildcards and MatchesPattern let callers filter the listed names.
 */
#include "platform/wininet/ftp_listing.h"

#include <array>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/text/ascii_text.h"

namespace varnel::platform {
namespace {

bool AllDigits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

template <typename T>
std::optional<T> ToNumber(std::string_view s, int base = 10) {
  T value{};
  // The whole view must be consumed: "12a" stops at "a" and an empty view fails, so both give
  // nothing.
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value, base);
  if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return value;
}

void SetSize(FindData& data, std::uint64_t size) {
  // A 5 GiB size, 0x140000000, gives high 1 and low 0x40000000.
  data.file_size_high = static_cast<std::uint32_t>(size >> 32);
  data.file_size_low = static_cast<std::uint32_t>(size);
}

std::uint32_t Attributes(bool directory, bool read_only) {
  // A directory keeps the read-only bit beside its own; kFileAttributeNormal goes only to a
  // writable file.
  if (directory) return kFileAttributeDirectory | (read_only ? kFileAttributeReadonly : 0);
  return read_only ? kFileAttributeReadonly : kFileAttributeNormal;
}

std::string_view TrimLineEnd(std::string_view line) {
  while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
  return line;
}

// The blank-separated words of a line, as views into it.
std::vector<std::string_view> Words(std::string_view line) {
  std::vector<std::string_view> words;
  std::size_t i = 0;
  // Only ' ' separates words, so a tab stays inside one; leading, trailing and repeated blanks
  // give no empty words.
  while (i < line.size()) {
    while (i < line.size() && line[i] == ' ') ++i;
    std::size_t start = i;
    while (i < line.size() && line[i] != ' ') ++i;
    if (i > start) words.push_back(line.substr(start, i - start));
  }
  return words;
}

int MonthNumber(std::string_view word) {
  static constexpr std::array<std::string_view, 12> kMonths = {
      "jan", "feb", "mar", "apr", "may", "jun", "jul", "aug", "sep", "oct", "nov", "dec"};
  for (std::size_t i = 0; i < kMonths.size(); ++i) {
    // Compares without case and gives 1 to 12; 0 means no month, which callers test as false.
    if (EqualsNoCase(word, kMonths[i])) return static_cast<int>(i) + 1;
  }
  return 0;
}

// "7" and "07" pass, "123" does not.
bool IsDay(std::string_view word) { return word.size() <= 2 && AllDigits(word); }

// "HH:MM" or a year: digits, with at most one colon between digits.
bool IsTimeOrYear(std::string_view word) {
  auto colon = word.find(':');
  // Both sides of the colon must hold digits, so "12:" and ":30" fail; "2024" passes as a year.
  if (colon == std::string_view::npos) return AllDigits(word);
  return AllDigits(word.substr(0, colon)) && AllDigits(word.substr(colon + 1));
}

// Index of the month word of a Unix line's date (size, month, day, time or
// year), or 0. Owner and group columns vary between servers and may look
// like a month, so the usual places come first: after owner and group, then
// after an owner alone.
std::size_t DateColumn(const std::vector<std::string_view>& words) {
  // A month at m needs the size just before it and day and time after it. In "-rw-r--r-- 1 ftp ftp
  // 1234 Dec 13 09:41 a.txt" the month is word 5; with no group column it is word 4. m >= 2 keeps
  // the size word at index 1 or later.
  auto fits = [&](std::size_t m) {
    return m >= 2 && m + 2 < words.size() && MonthNumber(words[m]) && AllDigits(words[m - 1]) &&
           IsDay(words[m + 1]) && IsTimeOrYear(words[m + 2]);
  };
  for (std::size_t m : {5u, 4u, 3u}) {
    if (fits(m)) return m;
  }
  // The first position from 2 on that fits wins.
  for (std::size_t m = 2; m + 2 < words.size(); ++m) {
    if (fits(m)) return m;
  }
  return 0;
}

// The file time of a Unix line's date, or 0 when a field is out of range.
FileTime UnixDate(int month, std::string_view day_word, std::string_view when,
                  std::chrono::sys_seconds now) {
  using namespace std::chrono;
  auto day = ToNumber<int>(day_word);
  if (!day) return {};
  auto colon = when.find(':');
  if (colon == std::string_view::npos) {
    auto year = ToNumber<int>(when);
    return year ? FileTimeFromFields(*year, month, *day, 0, 0, 0) : FileTime{};
  }
  auto hour = ToNumber<int>(when.substr(0, colon));
  auto minute = ToNumber<int>(when.substr(colon + 1));
  if (!hour || !minute) return {};
  // No year: the one that puts the date not after today (give or take a day).
  int year = static_cast<int>(year_month_day{floor<days>(now)}.year());
  year_month_day date{std::chrono::year{year}, std::chrono::month{static_cast<unsigned>(month)},
                      std::chrono::day{static_cast<unsigned>(*day)}};
  if (*day > 31 || !date.ok() || sys_days{date} > floor<days>(now) + days{1}) --year;
  return FileTimeFromFields(year, month, *day, *hour, *minute, 0);
}

std::optional<FindData> ParseUnixLine(std::string_view line, std::chrono::sys_seconds now) {
  auto words = Words(line);
  // A permission word has at least 10 characters ("drwxr-xr-x"), and "total 12" lines fail the
  // word count.
  if (words.size() < 6 || words[0].size() < 10) return std::nullopt;
  char kind = words[0][0];
  if (kind != '-' && kind != 'd' && kind != 'l') return std::nullopt;
  std::size_t m = DateColumn(words);
  if (m == 0) return std::nullopt;
  auto size = ToNumber<std::uint64_t>(words[m - 1]);
  if (!size) return std::nullopt;
  std::string_view when = words[m + 2];
  // The name is what follows the date word after one blank.
  std::size_t name_at = static_cast<std::size_t>(when.data() + when.size() - line.data()) + 1;
  if (name_at >= line.size()) return std::nullopt;
  std::string_view name = line.substr(name_at);
  // "link -> target" keeps "link"; a name that starts with the arrow leaves nothing and the line
  // is dropped.
  if (kind == 'l') {
    if (name.substr(0, 3) == "-> " || name == "->") {
      name = {};
    } else if (auto arrow = name.find(" -> "); arrow != std::string_view::npos) {
      name = name.substr(0, arrow);
    }
  }
  if (name.empty() || name == "." || name == "..") return std::nullopt;
  FindData data;
  data.file_name = std::string(name);
  // Only the owner's write flag counts: "-rw-" is writable, "-r--" read-only.
  bool writable = words[0][2] == 'w';
  data.file_attributes = Attributes(kind == 'd', !writable);
  data.last_write_time = UnixDate(MonthNumber(words[m]), words[m + 1], when, now);
  SetSize(data, *size);
  return data;
}

// A DOS line's "MM-DD-YY[YY]" and "HH:MM[AM|PM]" in shape; their ranges are
// checked apart.
bool IsDosDate(std::string_view date) {
  // "12-13-24" has 8 characters and "12-13-2024" has 10; the year part may have any number of
  // digits.
  return date.size() >= 8 && date[2] == '-' && date[5] == '-' && AllDigits(date.substr(0, 2)) &&
         AllDigits(date.substr(3, 2)) && AllDigits(date.substr(6));
}

bool IsDosTime(std::string_view time) {
  auto colon = time.find(':');
  // Needs a colon followed by two digits; whatever follows them (AM or PM) is checked by DosDate.
  return colon != std::string_view::npos && time.size() >= colon + 3 &&
         AllDigits(time.substr(0, colon)) && AllDigits(time.substr(colon + 1, 2));
}

// The file time of a DOS line's date and time, or 0 when a field is out of
// range.
FileTime DosDate(std::string_view date, std::string_view time) {
  auto month = ToNumber<int>(date.substr(0, 2));
  auto day = ToNumber<int>(date.substr(3, 2));
  auto year = ToNumber<int>(date.substr(6));
  auto colon = time.find(':');
  auto hour = ToNumber<int>(time.substr(0, colon));
  auto minute = ToNumber<int>(time.substr(colon + 1, 2));
  if (!month || !day || !year || !hour || !minute) return {};
  // Two-digit years below 70 fall in the 2000s: "24" is 2024, "95" is 1995.
  if (date.size() == 8) *year += *year < 70 ? 2000 : 1900;
  std::string_view half = time.substr(colon + 3);
  // Without a suffix the hour is taken as a 24-hour value.
  if (!half.empty()) {
    bool pm = EqualsNoCase(half, "PM");
    // Only AM or PM in any case, with an hour from 1 to 12: 12AM becomes 0, 12PM stays 12, 1PM
    // becomes 13.
    if ((!pm && !EqualsNoCase(half, "AM")) || *hour < 1 || *hour > 12) return {};
    *hour = *hour % 12 + (pm ? 12 : 0);
  }
  return FileTimeFromFields(*year, *month, *day, *hour, *minute, 0);
}

// "12-13-24  09:41AM       <DIR>          pub" or "... 1234 file.txt".
std::optional<FindData> ParseDosLine(std::string_view line) {
  auto words = Words(line);
  if (words.size() < 4) return std::nullopt;
  std::string_view date = words[0], time = words[1];
  if (!IsDosDate(date) || !IsDosTime(time)) return std::nullopt;
  // A directory has no size column, only the exact word "<DIR>", and is given size 0.
  bool directory = words[2] == "<DIR>";
  std::optional<std::uint64_t> size = directory ? 0 : ToNumber<std::uint64_t>(words[2]);
  if (!size) return std::nullopt;
  // The name starts after the blanks that follow the size column.
  std::size_t at = static_cast<std::size_t>(words[2].data() + words[2].size() - line.data());
  while (at < line.size() && line[at] == ' ') ++at;
  if (at >= line.size()) return std::nullopt;
  std::string_view name = line.substr(at);
  if (name == "." || name == "..") return std::nullopt;
  FindData data;
  data.file_name = std::string(name);
  data.file_attributes = Attributes(directory, false);
  data.last_write_time = DosDate(date, time);
  SetSize(data, *size);
  return data;
}

}  // namespace

std::optional<FileTime> ParseFtpTime(std::string_view text) {
  // The first 14 characters must all be digits, so each field below parses; a ".sss" fraction or
  // anything else after them is ignored.
  if (text.size() < 14 || !AllDigits(text.substr(0, 14))) return std::nullopt;
  auto field = [&](std::size_t at, std::size_t n) { return *ToNumber<int>(text.substr(at, n)); };
  int year = field(0, 4), month = field(4, 2), day = field(6, 2);
  int hour = field(8, 2), minute = field(10, 2), second = field(12, 2);
  using namespace std::chrono;
  // "20240229123000" passes, being a leap year, while "20230229123000" fails; a second of 60 is
  // allowed for a leap second.
  if (!year_month_day{std::chrono::year{year}, std::chrono::month{static_cast<unsigned>(month)},
                      std::chrono::day{static_cast<unsigned>(day)}}
           .ok() ||
      hour > 23 || minute > 59 || second > 60) {
    return std::nullopt;
  }
  return FileTimeFromFields(year, month, day, hour, minute, second);
}

std::optional<FindData> ParseMlsdLine(std::string_view line) {
  line = TrimLineEnd(line);
  // The name is everything after the first blank, so it may hold blanks; a line without a blank or
  // with nothing after it is no entry.
  auto space = line.find(' ');
  if (space == std::string_view::npos || space + 1 >= line.size()) return std::nullopt;
  std::string_view facts = line.substr(0, space);
  std::string_view name = line.substr(space + 1);
  std::string_view type;
  std::optional<std::uint64_t> size;
  std::optional<FileTime> modified;
  std::optional<unsigned> mode;
  while (!facts.empty()) {
    auto end = facts.find(';');
    std::string_view fact = facts.substr(0, end);
    // A trailing ";" leaves an empty rest that ends the loop.
    facts = end == std::string_view::npos ? std::string_view() : facts.substr(end + 1);
    auto eq = fact.find('=');
    // Facts without "=" are skipped; a fact that comes again overrides the earlier one.
    if (eq == std::string_view::npos) continue;
    std::string_view key = fact.substr(0, eq), value = fact.substr(eq + 1);
    if (EqualsNoCase(key, "type")) {
      type = value;
    } else if (EqualsNoCase(key, "size") || EqualsNoCase(key, "sizd")) {
      size = ToNumber<std::uint64_t>(value);
    } else if (EqualsNoCase(key, "modify")) {
      modified = ParseFtpTime(value);
    } else if (EqualsNoCase(key, "unix.mode")) {
      // A mode given as "0o644" loses its prefix; "0644" and "644" both read as octal 644.
      if (value.size() > 2 && value[0] == '0' && (value[1] == 'o' || value[1] == 'O')) {
        value.remove_prefix(2);
      }
      mode = ToNumber<unsigned>(value, 8);
    }
  }
  // The folder itself and its parent are left out whether marked by type or by name.
  if (EqualsNoCase(type, "cdir") || EqualsNoCase(type, "pdir") || name == "." || name == "..") {
    return std::nullopt;
  }
  FindData data;
  data.file_name = std::string(name);
  bool directory = EqualsNoCase(type, "dir");
  // Read-only only when a mode was read and its owner write bit is clear: 0444 is read-only, 0644
  // is not, and no mode means writable.
  bool read_only = mode && (*mode & 0200) == 0;
  data.file_attributes = Attributes(directory, read_only);
  if (modified) data.last_write_time = *modified;
  // A line without a size fact gets size 0.
  SetSize(data, size.value_or(0));
  return data;
}

std::optional<FindData> ParseListLine(std::string_view line, std::chrono::sys_seconds now) {
  line = TrimLineEnd(line);
  if (line.empty()) return std::nullopt;
  // DOS lines start with the month digits of their date; Unix lines start with a type letter.
  if (std::isdigit(static_cast<unsigned char>(line[0]))) return ParseDosLine(line);
  return ParseUnixLine(line, now);
}

bool HasWildcards(std::string_view pattern) {
  return pattern.find_first_of("*?") != std::string_view::npos;
}

bool MatchesPattern(std::string_view name, std::string_view pattern) {
  // Greedy match with one backtrack point: the last "*" seen. A "*" of the
  // pattern is always a wildcard, also facing a "*" of the name.
  std::size_t n = 0, p = 0, star = std::string_view::npos, resume = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = n;
    } else if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == name[n])) {
      ++n;
      ++p;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      n = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

bool IsDirectory(const FindData& data) {
  return (data.file_attributes & kFileAttributeDirectory) != 0;
}

}  // namespace varnel::platform
