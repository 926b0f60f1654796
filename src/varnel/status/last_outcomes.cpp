/*
 * Finds, for the shop's status, the last outcome of three operations. LastRelease reads the
 * release journal and describes its latest release entry. LastLogShipping and LastUpdate scan
 * program-folder log files with LastLine for the latest message carrying their tags, and FromLine
 * turns that message into an Outcome. Each Outcome holds a state code and state text in its JSON,
 * with the same text as its line. Files that could not be read are listed under "unreadable" and
 * the search goes on without them.
 */
#include "varnel/status/last_outcomes.h"

#include <cstdio>
#include <optional>
#include <vector>

#include "platform/files/paths.h"
#include "platform/files/read_file.h"
#include "platform/text/ansi_codepage.h"
#include "platform/text/clock.h"
#include "platform/text/regional.h"
#include "platform/text/translation.h"
#include "release/journal_text.h"
#include "release/journal_view.h"
#include "varnel/journal_json.h"
#include "varnel/log_history.h"

namespace varnel::cli {
namespace {

using platform::Format;
using platform::Tr;
using platform::TrN;

// `time` is the parsed stamp, empty when the stamp cannot be parsed; `stamp` is kept as written
// either way.
struct LogLine {
  std::string file;   // "err.log"
  std::string stamp;  // "2026年12月13日20:00:30", as the line has it
  std::optional<platform::DateTime> time;
  std::string message;
};

// "2026-12-13 20:00:30", as the journal writes its times.
std::string TimeText(platform::DateTime time) {
  // Month, day and time fields are zero-padded to two digits so the text matches the journal's
  // fixed-width times.
  const platform::CivilTime c = platform::Split(time);
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u %02d:%02d:%02d", c.year, c.month, c.day, c.hour,
                c.minute, c.second);
  return text;
}

// The same text goes to state_text and to the text line, so the JSON and the text output agree.
void SetState(Outcome& outcome, const std::string& code, const std::string& text) {
  outcome.json["state"] = code;
  outcome.json["state_text"] = text;
  outcome.line = text;
}

// The latest line of the program folder's logs whose message `matches`: by
// its stamp, and within a file by its place.
template <typename Match>
std::optional<LogLine> LastLine(const std::vector<std::string>& files, Match matches,
                                std::string& unreadable) {
  std::optional<LogLine> last;
  for (const std::string& file : files) {
    std::string error;
    // Only a failed read that comes with an error text is reported. A file that gives no bytes and
    // no error is skipped silently.
    const auto bytes = platform::ReadWholeFile(platform::ProgramFolder() + "/" + file, &error);
    if (!bytes) {
      if (!error.empty()) unreadable += (unreadable.empty() ? "" : "; ") + file + ": " + error;
      continue;
    }
    const std::string text = platform::FromAnsi(*bytes);
    std::size_t start = 0;
    while (start < text.size()) {
      std::size_t end = text.find('\n', start);
      // The last line is read even when the file does not end in a newline.
      if (end == std::string::npos) end = text.size();
      std::string line = text.substr(start, end - start);
      start = end + 1;
      // Drops the carriage return of CRLF line ends so messages and stamps carry none.
      if (!line.empty() && line.back() == '\r') line.pop_back();
      // date, time, "(" version ") - " message
      const std::size_t open = line.find('(');
      const std::size_t dash = line.find(") - ");
      // A usable line needs a "(" before the first ") - ". The stamp is everything before the
      // first "(", the message everything after ") - ", so "S(1.2) - Foo: x" gives stamp "S" and
      // message "Foo: x".
      if (open == std::string::npos || dash == std::string::npos || dash < open) continue;
      std::string message = line.substr(dash + 4);
      if (!matches(message)) continue;
      LogLine found{file, line.substr(0, open), platform::ParseLongDateTime(line.substr(0, open)),
                    std::move(message)};
      // Within one file a later match always replaces the held one. A match from another file
      // replaces it only when its time parses and is no earlier, or when the held line has no
      // time. A line whose stamp cannot be parsed therefore never displaces one from an earlier
      // file.
      if (!last || last->file == file ||
          (found.time && (!last->time || *found.time >= *last->time))) {
        last = std::move(found);
      }
    }
  }
  return last;
}

Outcome FromLine(const std::optional<LogLine>& line, const std::string& unreadable,
                 const std::string& none, bool (*succeeded)(const std::string&)) {
  Outcome outcome;
  if (!unreadable.empty()) outcome.json["unreadable"] = unreadable;
  // No matching line: state "none", with the caller's explanation as its text.
  if (!line) {
    SetState(outcome, "none", none);
    return outcome;
  }
  outcome.json["file"] = line->file;
  outcome.json["time"] =
      line->time ? nlohmann::ordered_json(TimeText(*line->time)) : nlohmann::ordered_json(nullptr);
  outcome.json["stamp"] = line->stamp;
  outcome.json["message"] = line->message;
  // The caller's test alone decides between "succeeded" and "failed".
  const bool ok = succeeded(line->message);
  SetState(outcome, ok ? "succeeded" : "failed",
           Format(ok ? Tr("%s (%s): %s (succeeded)") : Tr("%s (%s): %s (failed)"),
                  line->stamp.c_str(), line->file.c_str(), ReadableLine(line->message).c_str()));
  return outcome;
}

}  // namespace

Outcome LastRelease() {
  Outcome outcome;
  const JournalListing listing = ReleaseJournalList();
  // A nonzero listing result stops here with state "unreadable"; no entry is looked at.
  if (listing.result != 0) {
    SetState(outcome, "unreadable",
             Format(Tr("the release journal cannot be read: %s"), listing.message.c_str()));
    return outcome;
  }
  const JournalEntry* last = nullptr;
  // The latest release is the last release-kind entry in listing order. Entries of other kinds are
  // passed over.
  for (const JournalEntry& entry : listing.entries) {
    if (entry.kind == kReleaseEntry) last = &entry;
  }
  if (!last) {
    SetState(outcome, "none",
             Format(Tr("no release in the journal %s"), ReleaseJournalPath().c_str()));
    return outcome;
  }
  outcome.json["entry"] = EntryJson(*last, false);
  std::string rows;
  bool deleted = false;
  // Joins the parts in order: parts (T1, 1, s1) and (T2, 5, s2) give "T1 1 row s1, T2 5 rows s2".
  // `deleted` becomes true when any part is in the deleted state.
  for (const JournalPart& part : last->parts) {
    const auto count = static_cast<unsigned long>(part.row_count);
    const std::string table = Format(TrN("%s %lu row %s", "%s %lu rows %s", count),
                                     part.table.c_str(), count, part.state.c_str());
    rows = rows.empty() ? table : Format(Tr("%s, %s"), rows.c_str(), table.c_str());
    deleted = deleted || part.state == kDeleted;
  }
  const std::string status = EntryStatus(*last);
  // An undone entry reports "undone" even when parts were deleted. An entry with no parts, or none
  // deleted, reports "not_deleted".
  const std::string code = last->undone_by != 0 ? "undone" : deleted ? "deleted" : "not_deleted";
  std::string text =
      Format(Tr("entry %lld, %s, %s run by %s on %s: %s"), static_cast<long long>(last->id),
             last->time.c_str(), last->program.c_str(), last->operator_name.c_str(),
             last->computer.c_str(), rows.empty() ? Tr("no rows") : rows.c_str());
  // EntryStatus's text, when there is any, is appended after a semicolon.
  if (!status.empty()) text = Format(Tr("%s; %s"), text.c_str(), status.c_str());
  SetState(outcome, code, text);
  return outcome;
}

Outcome LastLogShipping() {
  std::string unreadable;
  const auto line = LastLine(
      {"err.log", "Haishin.log"},
      [](const std::string& message) {
        // A message matches when it holds any of the three tags anywhere.
        for (const char* tag : {"(ErrLogSend):", "(MDBDataSend):", "(MDBDataSend_LZH):"}) {
          if (message.find(tag) != std::string::npos) return true;
        }
        return false;
      },
      unreadable);
  // Every line these write tells of a failure.
  return FromLine(line, unreadable,
                  Tr("no line of ErrLogSend or MDBDataSend in err.log or Haishin.log (a "
                     "shipping that succeeds writes none)"),
                  [](const std::string&) { return false; });
}

Outcome LastUpdate() {
  std::string unreadable;
  // rfind with position 0 tests a prefix: only messages that begin with the tag match.
  const auto line = LastLine(
      {"err.log"}, [](const std::string& message) { return message.rfind("VerUpTreat:", 0) == 0; },
      unreadable);
  // A VerUpTreat message counts as succeeded only when it holds the success marker; every other
  // one counts as failed.
  return FromLine(
      line, unreadable, Tr("no line of VerUpTreat in err.log"),
      [](const std::string& message) { return message.find("VerUp成功") != std::string::npos; });
}

}  // namespace varnel::cli
