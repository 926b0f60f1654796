// The error log the code under test wrote: err.log in a program folder, read
// back from the ANSI code page.
#pragma once

#include <string>
#include <vector>

namespace varnel::testing {

// The whole lines, stamp included.
std::vector<std::string> ErrLogLines(const std::string& program_folder);
// The messages: each line's part after the stamp "...() - ".
std::vector<std::string> ErrLogMessages(const std::string& program_folder);
void RemoveErrLog(const std::string& program_folder);

}  // namespace varnel::testing
