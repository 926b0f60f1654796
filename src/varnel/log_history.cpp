/*
 * Reads a log file of the program folder back as stamp, version and message for each line, and
 * finds the last line a given procedure wrote. ReadableLine undoes the logger's doubling of
 * apostrophes so the line can be shown.
 */
#include "varnel/log_history.h"

#include <fstream>

#include "platform/files/paths.h"
#include "platform/text/ansi_codepage.h"

namespace varnel::cli {

std::string ReadableLine(std::string_view line) {
  std::string text;
  text.reserve(line.size());
  for (std::size_t i = 0; i < line.size(); ++i) {
    text.push_back(line[i]);
    // A doubled apostrophe keeps its first character and skips the second, so "''a''" becomes
    // "'a'", while a lone apostrophe is left as it is.
    if (line[i] == '\'' && i + 1 < line.size() && line[i + 1] == '\'') ++i;
  }
  return text;
}

std::vector<LoggedLine> ProgramLog(std::string_view file_name) {
  // The log as its writers find it: a name of another case is the log.
  std::ifstream file(platform::MapPath(platform::ProgramFolder() + "/" + std::string(file_name)),
                     std::ios::binary);
  std::vector<LoggedLine> lines;
  std::string line;
  while (std::getline(file, line)) {
    // The file is opened binary, so getline leaves the \r of a CRLF line in place and it is
    // stripped here.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    // The line is converted from the ANSI code page before the split, so the search for ") - "
    // runs on the converted text.
    line = platform::FromAnsi(line);
    // The stamp ends at the first ") - ": the message may hold one too.
    const std::size_t end = line.find(") - ");
    // rfind looks back from the ") - " to the '(' that opens the version: "T(1.0.1) - msg" gives
    // time "T", version "1.0.1" and message "msg". A line without this pattern is kept whole as
    // the message.
    const std::size_t open = end == std::string::npos ? end : line.rfind('(', end);
    if (open == std::string::npos) {
      lines.push_back({std::string(), std::string(), line});
    } else {
      lines.push_back(
          {line.substr(0, open), line.substr(open + 1, end - open - 1), line.substr(end + 4)});
    }
  }
  return lines;
}

std::optional<LoggedLine> LastLineOf(const std::vector<LoggedLine>& lines,
                                     std::string_view procedure) {
  std::string tag = "(";
  // The tag is "(ErrLogSend):" as in "Kelvar(ErrLogSend):…", so the program name before it does
  // not matter, and the search runs from the newest line back.
  tag.append(procedure).append("):");
  for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
    if (it->message.find(tag) != std::string::npos) return *it;
  }
  return std::nullopt;
}

}  // namespace varnel::cli
