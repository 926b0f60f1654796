// Progress of the common module's long operations shown on the terminal:
// rows handled out of the total with the rate and the time left, and the
// bytes of each file archived and sent.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "common/state/progress.h"
#include "varnel/terminal.h"

namespace varnel::cli {

// "512 bytes", "1.5 KiB", "12.3 MiB", ...
std::string ByteText(std::int64_t bytes);

class ProgressView {
 public:
  explicit ProgressView(ErrorStream& err) : err_(err) {}
  void Show(const Progress& progress);

 private:
  using Clock = std::chrono::steady_clock;
  void ShowRows(const Progress& progress);

  ErrorStream& err_;
  Clock::time_point started_{};  // of the rows, or of the file being sent
  Clock::time_point drawn_{};    // last status line of the rows
};

}  // namespace varnel::cli
