#include "varnel/progress_view.h"

#include <cstdio>

#include "platform/files/paths.h"
#include "varnel/byte_text.h"

namespace varnel::cli {
namespace {

using std::chrono::duration;

// The verbs whose runs take each lock of the common module: a run waits for
// any of them.
struct LockVerbs {
  std::string_view lock;
  const char* verbs;
};
constexpr LockVerbs kLockVerbs[] = {
    {"ErrLog", "errlog-send or errlog-delete"},
    {"Release", "release or release-undo (or Kelvar)"},
};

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

std::string RateText(std::int64_t bytes, double seconds) {
  return ByteText(static_cast<std::int64_t>(static_cast<double>(bytes) / seconds)) + "/s";
}

}  // namespace

bool ProgressView::TimeToDraw(Clock::time_point now) {
  // A status line ten times a second is enough for the eye.
  if (now - drawn_ < std::chrono::milliseconds(100)) return false;
  drawn_ = now;
  return true;
}

void ProgressView::Show(const Progress& p) {
  switch (p.step) {
    case ProgressStep::kWaiting: {
      std::string verbs = verb_;
      for (const LockVerbs& shared : kLockVerbs) {
        if (shared.lock == p.item) verbs = shared.verbs;
      }
      err_.Line("waiting for another run of " + verbs + " on this program folder (" +
                platform::ProgramFolder() + ") to end ...");
      break;
    }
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
      ShowBytes("sending", p);
      break;
    case ProgressStep::kSent:
      ShowMoved("sent", p);
      break;
    case ProgressStep::kReceiving:
      ShowBytes("receiving", p);
      break;
    case ProgressStep::kReceived:
      ShowMoved("received", p);
      break;
  }
}

void ProgressView::ShowBytes(const char* moving, const Progress& p) {
  const Clock::time_point now = Clock::now();
  const std::string item(p.item);
  if (p.done == 0) {
    started_ = now;
    drawn_ = now;
    err_.Status(std::string(moving) + " " + item + " (" + ByteText(p.total) + ") ...");
    return;
  }
  if (!TimeToDraw(now)) return;
  std::string text = std::string(moving) + " " + item + ": " + ByteText(p.done);
  if (p.total > 0) {
    text += " of " + ByteText(p.total) +
            Printf(" (%.0f%%)", 100.0 * static_cast<double>(p.done) / static_cast<double>(p.total));
  }
  const double seconds = duration<double>(now - started_).count();
  if (seconds > 0.05) text += ", " + RateText(p.done, seconds);
  err_.Status(text + " ...");
}

void ProgressView::ShowMoved(const char* moved, const Progress& p) {
  const double seconds = duration<double>(Clock::now() - started_).count();
  std::string line = std::string(moved) + " " + std::string(p.item) + ": " + ByteText(p.done);
  if (seconds > 0.05 && p.done > 0) {
    line += " in " + Printf("%.1f s", seconds) + " (" + RateText(p.done, seconds) + ")";
  }
  err_.Line(line);
}

void ProgressView::ShowRows(const Progress& p) {
  const Clock::time_point now = Clock::now();
  if (p.done == 0) {
    started_ = now;
    drawn_ = {};
  }
  const bool last = p.done >= p.total;
  if (!last && !TimeToDraw(now)) return;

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
