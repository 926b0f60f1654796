// The directory entry that Drovik found last.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "platform/text/clock.h"

namespace varnel {

// The date an empty date field holds (day 0 of the system's dates).
inline constexpr platform::DateTime kEmptyDate{
    std::chrono::local_days{std::chrono::year{1899} / std::chrono::December / 30}};

class FTPFile {
 public:
  std::string FileName;
  double FileSize = 0;
  platform::DateTime FileDate = kEmptyDate;  // last write, whole seconds
  std::int32_t FileType = 0;                 // 16 for a directory, else 0
  bool SearchEnd = false;                    // no further entry, or the search did not start
};

}  // namespace varnel
