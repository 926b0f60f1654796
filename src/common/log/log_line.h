// The line layout that the error log and the delivery log share.
#pragma once

#include <string>

namespace varnel {

// Stamps `text` in place as a log line (long date and long time of one clock
// reading, "(", the running program's version, ") - ", the message, then
// SqlStrConv) and appends it with CR LF, in the ANSI code page, to the file
// `file_name` in the program folder. A file that cannot be written must not
// take the program down: the failure and the line go to standard error and
// the call returns.
void AppendLogLine(const std::string& file_name, std::string& text);

}  // namespace varnel
