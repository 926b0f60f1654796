// The error logger and its two helpers.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "platform/text/variant.h"

namespace varnel {

// Appends the stamped line to err.log in the program folder and offers it to
// the central log table on CnSql. On return `text` holds the line as written.
void ErrLogOut(std::string& text, const platform::Variant& flag);

// A program that shows what it logged (the operator command) sets a listener:
// it receives each line ErrLogOut has written, as written. Empty: none.
void SetErrLogListener(std::function<void(const std::string& line)> listener);

// Logs a failure in the module's form: the executable's name, the
// procedure's tag and the message ("Kelvar(MdbConnect):" + message), through
// ErrLogOut (with "YES" unless the caller passes its own flag).
void LogError(std::string_view procedure, std::string_view message, const char* flag = "YES");

// Doubles apostrophes and removes NUL, CR and LF, in place; returns the result.
std::string SqlStrConv(std::string& text);

// "major.minor.revision" of the executable, or Empty when it has no version.
platform::Variant ExeVerGet(const std::string& path);

// The insert of one log line into the central log table. `line` has been
// through SqlStrConv, which makes it a safe literal: it goes in as it is, so
// the table holds single apostrophes, as the other programs' rows do. The
// other values are quoted.
std::string LogInsertStatement(const std::string& kaiin_no, const std::string& kaiin_name,
                               const std::string& log_time, const std::string& line);

}  // namespace varnel
