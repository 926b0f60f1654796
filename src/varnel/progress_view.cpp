#include "varnel/progress_view.h"

#include <cstdio>

#include "platform/files/paths.h"

namespace varnel::cli {
namespace {

using std::chrono::duration;

std::string Printf(const char* format, double value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

std::string DurationText(double seconds) {
  const long s = static_cast<long>(seconds + 0.5);
  char text[32];
  if (s >= 3600) {
    std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
  } else {
    std::snprintf(text, sizeof text, "%ld:%02ld", s / 60, s % 60);
  }
  return text;
}

// The file name of a Windows or local path.
std::string FileName(std::string_view path) {
  const std::size_t slash = path.find_last_of("\\/");
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

}  // namespace

std::string ByteText(std::int64_t bytes) {
  if (bytes < 0) return "? bytes";
  if (bytes < 1024) return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
  const char* units[] = {"KiB", "MiB", "GiB", "TiB"};
  double value = static_cast<double>(bytes) / 1024;
  int unit = 0;
  while (value >= 1024 && unit < 3) {
    value /= 1024;
    ++unit;
  }
  return Printf(value < 10 ? "%.1f " : "%.0f ", value) + units[unit];
}

void ProgressView::Show(const Progress& p) {
  switch (p.step) {
    case ProgressStep::kWaiting:
      err_.Line("waiting: another run of " + std::string(p.item) + " holds " +
                platform::ProgramFolder() + " ...");
      break;
    case ProgressStep::kRows:
      ShowRows(p);
      break;
    case ProgressStep::kArchiving:
      err_.Status("archiving " + FileName(p.item) + " (" + ByteText(p.total) + ") ...");
      break;
    case ProgressStep::kArchived:
      err_.Line("archived " + FileName(p.item) + ": " + ByteText(p.done));
      break;
    case ProgressStep::kSending:
      started_ = Clock::now();
      err_.Status("sending " + std::string(p.item) + " (" + ByteText(p.total) + ") ...");
      break;
    case ProgressStep::kSent: {
      const double seconds = duration<double>(Clock::now() - started_).count();
      std::string line = "sent " + std::string(p.item) + ": " + ByteText(p.done);
      if (seconds > 0.05 && p.done > 0) {
        line += " in " + Printf("%.1f s", seconds) + " (" +
                ByteText(static_cast<std::int64_t>(static_cast<double>(p.done) / seconds)) + "/s)";
      }
      err_.Line(line);
      break;
    }
  }
}

void ProgressView::ShowRows(const Progress& p) {
  const Clock::time_point now = Clock::now();
  if (p.done == 0) {
    started_ = now;
    drawn_ = {};
  }
  const bool last = p.done >= p.total;
  // A status line ten times a second is enough for the eye.
  if (!last && now - drawn_ < std::chrono::milliseconds(100)) return;
  drawn_ = now;

  const double seconds = duration<double>(now - started_).count();
  const double rate = seconds > 0 ? static_cast<double>(p.done) / seconds : 0;
  std::string text = std::string(p.operation) + ": " + std::to_string(p.done) + "/" +
                     std::to_string(p.total) + " rows";
  if (p.total > 0) {
    text += Printf(" (%.0f%%)", 100.0 * static_cast<double>(p.done) / static_cast<double>(p.total));
  }
  if (last) {
    text += " in " + Printf("%.1f s", seconds);
    if (rate > 0) text += Printf(", %.0f rows/s", rate);
    err_.Line(text);
    return;
  }
  if (rate > 0) {
    text += Printf(", %.0f rows/s", rate) + ", " +
            DurationText(static_cast<double>(p.total - p.done) / rate) + " left";
  }
  err_.Status(text);
}

}  // namespace varnel::cli
