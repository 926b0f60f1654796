// The logs of the program folder read back for the operator: what an
// earlier run of an operation left in err.log.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace varnel::cli {

// A line of err.log or Haishin.log split at its stamp.
struct LoggedLine {
  std::string time;     // "2026年12月13日20:00:30": long date and long time
  std::string version;  // of the program that wrote it, "1.0.1"
  std::string message;  // "Kelvar(ErrLogSend):FTPサーバに接続できませんでした"
};

// A log line as people read it. The logger doubles every apostrophe of the
// line it writes (the central copy embeds it in an SQL literal), so a
// server's "Login failed for user 'NinsyoID'" stands there with two of
// each: shown with one, as the server sent it.
std::string ReadableLine(std::string_view line);

// The lines of `file_name` ("err.log") in the program folder, oldest first;
// none when there is no such file.
std::vector<LoggedLine> ProgramLog(std::string_view file_name);

// The last line that `procedure` ("ErrLogSend") logged, from whichever
// program of the family.
std::optional<LoggedLine> LastLineOf(const std::vector<LoggedLine>& lines,
                                     std::string_view procedure);

}  // namespace varnel::cli
