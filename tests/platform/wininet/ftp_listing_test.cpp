// Listing lines of the layouts servers send, read into find data.
#include "platform/wininet/ftp_listing.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace varnel::platform {
namespace {

// A field out of range gives no date: the file time 0.
constexpr SystemTime kNoDate{1601, 1, 0, 1, 0, 0, 0, 0};

// Only the year, month, day, hour, minute and second of time are compared. Its third field, the
// day of the week, is left 0 in every case.
struct Expected {
  std::string name;
  std::uint64_t size;
  std::uint32_t attributes;
  SystemTime time;  // year, month, -, day, hour, minute, second
};

// A refused line stops the remaining checks for that entry. The size is rebuilt from its high and
// low 32-bit halves, and the write time is turned back into calendar fields.
void ExpectEntry(const std::optional<FindData>& data, const Expected& expected,
                 const std::string& line) {
  ASSERT_TRUE(data) << line;
  EXPECT_EQ(data->file_name, expected.name) << line;
  // For 5368709120, which is 5 << 30, the high half is 1, so sizes past 32 bits are checked here.
  EXPECT_EQ((std::uint64_t{data->file_size_high} << 32) | data->file_size_low, expected.size)
      << line;
  EXPECT_EQ(data->file_attributes, expected.attributes) << line;
  SystemTime time;
  ASSERT_TRUE(FileTimeToSystemTime(data->last_write_time, time)) << line;
  EXPECT_EQ(std::tie(time.year, time.month, time.day, time.hour, time.minute, time.second),
            std::tie(expected.time.year, expected.time.month, expected.time.day, expected.time.hour,
                     expected.time.minute, expected.time.second))
      << line;
}

// A Unix date without a year gets the year of now, so Dec 31 falls in 2023 while Mar 04 and Feb 29
// stay in 2024. Missing owner write permission marks a file read-only. A link's name stops before
// " -> ". DOS lines take two- or four-digit years and 12-hour times: 12:05AM is 00:05 and 09:41PM
// is 21:41. A <DIR> entry has size 0.
TEST(FtpListingTest, ReadsListLines) {
  // "Now" is 2024-03-10: a date without a year after that belongs to last year.
  auto now = std::chrono::sys_days{std::chrono::year{2024} / 3 / 10} + std::chrono::hours{12};
  // Names keep inner blanks, and a line with an owner but no group still reads. Owners or groups
  // spelled like months, or a size that looks like a year, do not move the date. Overlong or
  // out-of-range date fields keep the entry with file time 0.
  struct Case {
    std::string line;
    Expected expected;
  } cases[] = {
      {"-rw-r--r--    1 0        0            5 Mar 04 05:06 old.dat",
       {"old.dat", 5, kFileAttributeNormal, {2024, 3, 0, 4, 5, 6, 0}}},
      {"-rw-r--r--    1 0        0   5368709120 Dec 31 23:59 huge.bin\r",
       {"huge.bin", 5ULL << 30, kFileAttributeNormal, {2023, 12, 0, 31, 23, 59, 0}}},
      {"drwxr-xr-x    2 ftp      ftp       4096 Jan  1  2019 pub",
       {"pub", 4096, kFileAttributeDirectory, {2019, 1, 0, 1, 0, 0, 0}}},
      {"dr-xr-xr-x    2 ftp      ftp       4096 Jan  1  2019 locked",
       {"locked",
        4096,
        kFileAttributeDirectory | kFileAttributeReadonly,
        {2019, 1, 0, 1, 0, 0, 0}}},
      {"-r--r--r-- 1 owner 12 Feb 29 10:00 two  blanks.txt",
       {"two  blanks.txt", 12, kFileAttributeReadonly, {2024, 2, 0, 29, 10, 0, 0}}},
      {"lrwxrwxrwx 1 0 0 7 Mar 01 08:00 link -> target",
       {"link", 7, kFileAttributeNormal, {2024, 3, 0, 1, 8, 0, 0}}},
      {"12-13-24  09:41PM       <DIR>          Bak",
       {"Bak", 0, kFileAttributeDirectory, {2024, 12, 0, 13, 21, 41, 0}}},
      {"01-02-2023  12:05AM              1234 売上 データ.csv",
       {"売上 データ.csv", 1234, kFileAttributeNormal, {2023, 1, 0, 2, 0, 5, 0}}},
      // Owners and groups that look like a month.
      {"-rw-r--r-- 1 may 1000 1234 Jan  5  2023 x",
       {"x", 1234, kFileAttributeNormal, {2023, 1, 0, 5, 0, 0, 0}}},
      {"-rw-r--r-- 1 1000 may 1234 Jan  5  2023 x",
       {"x", 1234, kFileAttributeNormal, {2023, 1, 0, 5, 0, 0, 0}}},
      {"-rw-r--r-- 1 may 5 2023 Jan  5  2023 x",
       {"x", 2023, kFileAttributeNormal, {2023, 1, 0, 5, 0, 0, 0}}},
      {"-rw-r--r-- 1 jun 12 Feb 29 10:00 owner only",
       {"owner only", 12, kFileAttributeNormal, {2024, 2, 0, 29, 10, 0, 0}}},
      // Fields out of range: the entry stays, without a date.
      {"-rw-r--r-- 1 0 0 10 Jan  5 32767 year", {"year", 10, kFileAttributeNormal, kNoDate}},
      {"-rw-r--r-- 1 0 0 10 Jan  5 2147483647:00 hour",
       {"hour", 10, kFileAttributeNormal, kNoDate}},
      {"-rw-r--r-- 1 0 0 10 Jan  5 99:99 time", {"time", 10, kFileAttributeNormal, kNoDate}},
      {"-rw-r--r-- 1 0 0 10 Feb 30  2023 day", {"day", 10, kFileAttributeNormal, kNoDate}},
      {"01-02-2023  2147483647:00       7 hour.txt",
       {"hour.txt", 7, kFileAttributeNormal, kNoDate}},
      {"13-45-2023  09:99PM       7 fields.txt", {"fields.txt", 7, kFileAttributeNormal, kNoDate}},
      {"01-02-2023  13:00PM       7 half.txt", {"half.txt", 7, kFileAttributeNormal, kNoDate}},
  };
  for (const auto& c : cases) ExpectEntry(ParseListLine(c.line, now), c.expected, c.line);

  // Refused lines: a total line, an empty line, the . and .. entries in both layouts, unreadable
  // text, a link with nothing before the arrow, and a DOS date containing a letter.
  for (const char* line :
       {"total 16", "", "drwxr-xr-x 2 0 0 4096 Jan 01 12:00 .",
        "drwxr-xr-x 2 0 0 4096 Jan 01 12:00 ..", "garbage line here",
        "12-13-24  09:41PM       <DIR>          .", "12-13-24  09:41PM       <DIR>          ..",
        "lrwxrwxrwx 1 0 0 7 Mar 01 08:00 -> target", "1a-13-24  09:41PM  7 not-a-date"}) {
    EXPECT_FALSE(ParseListLine(line, now)) << line;
  }
}

// Fact names are matched without regard to case. The seconds of modify are read and its fraction
// is not compared. A mode without owner write, written 0555 or 0o555, marks read-only, while
// perm=r alone does not. The name is everything after the first "; ", so it may hold semicolons. A
// trailing CR is dropped.
TEST(FtpListingTest, ReadsMlsdLines) {
  struct Case {
    std::string line;
    Expected expected;
  } cases[] = {
      {"type=file;size=5368709120;modify=20230506070809.123;UNIX.mode=0644; huge.bin",
       {"huge.bin", 5ULL << 30, kFileAttributeNormal, {2023, 5, 0, 6, 7, 8, 9}}},
      {"Type=dir;Modify=20230506070809;unix.mode=0o555; locked",
       {"locked", 0, kFileAttributeDirectory | kFileAttributeReadonly, {2023, 5, 0, 6, 7, 8, 9}}},
      {"type=dir;sizd=4096;modify=20230506070809; a dir; with ;semicolons",
       {"a dir; with ;semicolons", 4096, kFileAttributeDirectory, {2023, 5, 0, 6, 7, 8, 9}}},
      {"type=file;perm=r;size=1;modify=20230506070809; ro-by-perm-only\r",
       {"ro-by-perm-only", 1, kFileAttributeNormal, {2023, 5, 0, 6, 7, 8, 9}}},
  };
  for (const auto& c : cases) ExpectEntry(ParseMlsdLine(c.line), c.expected, c.line);

  // Entries for the listed folder and its parent are skipped, and so is a line with no facts.
  for (const char* line : {"type=cdir;modify=20230506070809; /pub", "type=pdir; ..", "noentry"}) {
    EXPECT_FALSE(ParseMlsdLine(line)) << line;
  }
}

// Matching is case-sensitive and must cover the whole name, so "Galdrin.exe.bak" fails "*.exe". *
// matches any run, even an empty one, and ? matches exactly one character. A * or ? inside the
// name is matched like any other character. "abcb" matches "a*b" by letting * take "bc".
TEST(FtpListingTest, MatchesWildcards) {
  struct Case {
    const char* name;
    const char* pattern;
    bool matches;
  } cases[] = {
      {"Galdrin.exe", "Galdrin.exe", true},
      {"Galdrin.exe", "galdrin.exe", false},
      {"Galdrin.exe", "*.exe", true},
      {"Galdrin.exe.bak", "*.exe", false},
      {"a.txt", "?.txt", true},
      {"ab.txt", "?.txt", false},
      {"abc", "a*b*c", true},
      {"axbyc", "a*b*c", true},
      {"abcb", "a*b", true},
      {"ac", "a*b*c", false},
      {"anything", "*", true},
      {"", "*", true},
      {"**A", "**", true},
      {"*x", "*", true},
      {"a*", "a?", true},
      {"*", "a*", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MatchesPattern(c.name, c.pattern), c.matches) << c.name << " / " << c.pattern;
  }
}

}  // namespace
}  // namespace varnel::platform
