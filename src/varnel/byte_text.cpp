#include "varnel/byte_text.h"

namespace varnel::cli {

std::string ByteText(std::int64_t bytes) {
  if (bytes < 0) return "?";
  if (bytes < 1024) return std::to_string(bytes) + " B";
  static constexpr const char* kUnits[] = {"KiB", "MiB", "GiB", "TiB", "PiB", "EiB"};
  // Whole-number arithmetic: a double would round 2^53 and above on its own.
  const std::uint64_t count = static_cast<std::uint64_t>(bytes);
  std::uint64_t unit = 1024;
  for (const char* name : kUnits) {
    const std::uint64_t whole = count / unit;
    const std::uint64_t rest = count % unit;
    // rest * 10 stays below 10 * 2^60, within 64 bits.
    const std::uint64_t tenths = whole * 10 + (rest * 10 + unit / 2) / unit;
    if (tenths < 100) {
      return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + " " + name;
    }
    const std::uint64_t rounded = whole + (rest >= unit / 2 ? 1 : 0);
    if (rounded < 1024 || name == kUnits[5]) return std::to_string(rounded) + " " + name;
    unit *= 1024;
  }
  return "?";  // not reached: the last unit always answers
}

}  // namespace varnel::cli
