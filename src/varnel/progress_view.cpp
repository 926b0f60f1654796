/*
 * Renders Progress events on the terminal through ErrorStream: Status rewrites a passing status
 * line, and Line prints a lasting one. Show dispatches on the step. Row counts and byte transfers
 * restart their clock when done is 0, redraw at most every 100 ms through TimeToDraw, and end with
 * a line giving the elapsed time and the rate. started_ and drawn_ are shared by the row and byte
 * helpers, so a new count resets the clock of the one before it.
 */
#include "varnel/progress_view.h"

#include <cstdio>

#include "platform/files/paths.h"
#include "platform/text/translation.h"
#include "varnel/byte_text.h"

namespace varnel::cli {
namespace {

using platform::Format;
using platform::Tr;
using platform::TrN;
using std::chrono::duration;

// The verbs whose runs take each lock of the common module: a run waits for
// any of them.
struct LockVerbs {
  std::string_view lock;
  const char* verbs;
};
// The verb lists are marked for translation here and translated when Show uses them.
constexpr LockVerbs kLockVerbs[] = {
    {"ErrLog", platform::TrMark("errlog-send or errlog-delete")},
    {"Release", platform::TrMark("release or release-undo (or Kelvar)")},
};

// Formats one double into a 64-byte buffer, and snprintf cuts off anything longer.
std::string Printf(const char* format, double value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

std::string DurationText(double seconds) {
  // The seconds are rounded to a whole number first: 3725.4 s gives "1:02:05" and 125 s gives
  // "2:05".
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
  // Splits at the last backslash or slash, so "C:\logs\err.log" and "logs/err.log" both give
  // "err.log", and a path with neither is returned whole.
  const std::size_t slash = path.find_last_of("\\/");
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string RateText(std::int64_t bytes, double seconds) {
  // Both callers pass only more than 0.05 seconds, and the rate is cut to whole bytes per second.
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
        // A wait on the ErrLog or Release lock names every verb that takes that lock, since any of
        // them may hold it; any other lock names only the running verb.
        if (shared.lock == p.item) verbs = Tr(shared.verbs);
      }
      err_.Line(Format(Tr("waiting for another run of %s on this program folder (%s) to end ..."),
                       verbs.c_str(), platform::ProgramFolder().c_str()));
      break;
    }
    case ProgressStep::kRows:
      ShowRows(p);
      break;
    case ProgressStep::kArchiving:
      err_.Status(
          Format(Tr("archiving %s (%s) ..."), FileName(p.item).c_str(), ByteText(p.total).c_str()));
      break;
    case ProgressStep::kArchived:
      err_.Line(Format(Tr("archived %s: %s"), FileName(p.item).c_str(), ByteText(p.done).c_str()));
      break;
    case ProgressStep::kSending:
      ShowBytes(Tr("sending %s (%s) ..."), Tr("sending %s: %s"), p);
      break;
    case ProgressStep::kSent:
      ShowMoved(Tr("sent %s: %s"), p);
      break;
    case ProgressStep::kReceiving:
      ShowBytes(Tr("receiving %s (%s) ..."), Tr("receiving %s: %s"), p);
      break;
    case ProgressStep::kReceived:
      ShowMoved(Tr("received %s: %s"), p);
      break;
  }
}

void ProgressView::ShowBytes(const char* starting, const char* moving, const Progress& p) {
  const Clock::time_point now = Clock::now();
  const std::string item(p.item);
  // done 0 marks the start of a file: the clock restarts, and the status shows the total without a
  // rate.
  if (p.done == 0) {
    started_ = now;
    drawn_ = now;
    err_.Status(Format(starting, item.c_str(), ByteText(p.total).c_str()));
    return;
  }
  if (!TimeToDraw(now)) return;
  std::string bytes = ByteText(p.done);
  // A total of 0 leaves out the percentage; 5 MB of 10 MB shows "(50%)".
  if (p.total > 0) {
    bytes = Format(Tr("%s of %s (%.0f%%)"), bytes.c_str(), ByteText(p.total).c_str(),
                   100.0 * static_cast<double>(p.done) / static_cast<double>(p.total));
  }
  std::string text = Format(moving, item.c_str(), bytes.c_str());
  const double seconds = duration<double>(now - started_).count();
  // The rate is left out until more than 50 ms have passed, so a tiny elapsed time is never
  // divided into.
  if (seconds > 0.05) text = Format(Tr("%s, %s"), text.c_str(), RateText(p.done, seconds).c_str());
  err_.Status(text + " ...");
}

void ProgressView::ShowMoved(const char* moved, const Progress& p) {
  // The elapsed time is measured from the started_ that ShowBytes set at done 0, so it covers the
  // whole transfer.
  const double seconds = duration<double>(Clock::now() - started_).count();
  std::string line = Format(moved, std::string(p.item).c_str(), ByteText(p.done).c_str());
  if (seconds > 0.05 && p.done > 0) {
    line =
        Format(Tr("%s in %.1f s (%s)"), line.c_str(), seconds, RateText(p.done, seconds).c_str());
  }
  err_.Line(line);
}

void ProgressView::ShowRows(const Progress& p) {
  const Clock::time_point now = Clock::now();
  if (p.done == 0) {
    started_ = now;
    // drawn_ is cleared so that the first row update draws at once, whatever was drawn last.
    drawn_ = {};
  }
  // The last update always draws, past the 100 ms limit, so the final count is never dropped. With
  // a total of 0, even the first call counts as the last.
  const bool last = p.done >= p.total;
  if (!last && !TimeToDraw(now)) return;

  const double seconds = duration<double>(now - started_).count();
  const double rate = seconds > 0 ? static_cast<double>(p.done) / seconds : 0;
  // TrN picks singular or plural by the total: "1/1 row" but "3/10 rows".
  const auto total = static_cast<unsigned long>(p.total);
  std::string text =
      Format(TrN("%s: %lld/%lu row", "%s: %lld/%lu rows", total), std::string(p.operation).c_str(),
             static_cast<long long>(p.done), total);
  if (p.total > 0) {
    text += Printf(" (%.0f%%)", 100.0 * static_cast<double>(p.done) / static_cast<double>(p.total));
  }
  if (last) {
    text = Format(Tr("%s in %.1f s"), text.c_str(), seconds);
    if (rate > 0) text = Format(Tr("%s, %.0f rows/s"), text.c_str(), rate);
    err_.Line(text);
    return;
  }
  if (rate > 0) {
    // The time left is the rows remaining divided by the average rate so far. 400 of 1000 rows in
    // 4 s is 100 rows/s, which leaves "0:06".
    text = Format(Tr("%s, %.0f rows/s, %s left"), text.c_str(), rate,
                  DurationText(static_cast<double>(p.total - p.done) / rate).c_str());
  }
  err_.Status(text);
}

}  // namespace varnel::cli
