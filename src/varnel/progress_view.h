// Progress of the common module's long operations shown on the terminal:
// rows handled out of the total with the rate and the time left, the bytes
// of each file archived, and the bytes of each transfer as they move, with
// the rate.
#pragma once

#include <chrono>
#include <string>

#include "common/state/progress.h"
#include "varnel/terminal.h"

namespace varnel::cli {

class ProgressView {
 public:
  // `verb`: the verb running, which the wait for another run names.
  ProgressView(ErrorStream& err, std::string verb) : err_(err), verb_(std::move(verb)) {}
  void Show(const Progress& progress);

 private:
  using Clock = std::chrono::steady_clock;
  void ShowRows(const Progress& progress);
  // `starting` and `moving` format the item and its bytes.
  void ShowBytes(const char* starting, const char* moving, const Progress& progress);
  void ShowMoved(const char* moved, const Progress& progress);
  // False while the last status line is younger than a tenth of a second.
  bool TimeToDraw(Clock::time_point now);

  ErrorStream& err_;
  std::string verb_;
  Clock::time_point started_{};  // of the rows, or of the file in transfer
  Clock::time_point drawn_{};    // last status line
};

}  // namespace varnel::cli
