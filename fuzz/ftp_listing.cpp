// Listing lines as any server may send them: an entry has a real name that
// the line holds and a date inside the calendar, or no date; the wildcard
// match lets a "*" stand for anything.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/wininet/ftp_listing.h"

namespace {

using namespace varnel::platform;

void Check(bool property) {
  if (!property) std::abort();
}

void CheckEntry(const std::optional<FindData>& entry, std::string_view line) {
  if (!entry) return;
  const std::string& name = entry->file_name;
  Check(!name.empty() && name != "." && name != "..");
  Check(line.find(name) != std::string_view::npos);
  FileTime none;
  if (entry->last_write_time.low != none.low || entry->last_write_time.high != none.high) {
    SystemTime time;
    Check(FileTimeToSystemTime(entry->last_write_time, time));
    Check(time.year >= 1601 && time.year <= 30827 && time.hour < 24 && time.minute < 60);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view line(reinterpret_cast<const char*>(data), size);
  auto now = std::chrono::sys_days{std::chrono::year{2024} / 3 / 10} + std::chrono::hours{12};
  CheckEntry(ParseListLine(line, now), line);
  CheckEntry(ParseMlsdLine(line), line);
  ParseFtpTime(line);

  // Any name matches itself, "*", and itself with "*" around it.
  std::string name(line.substr(0, 64));
  Check(MatchesPattern(name, name));
  Check(MatchesPattern(name, "*"));
  Check(MatchesPattern(name, "*" + name + "*"));
  return 0;
}
