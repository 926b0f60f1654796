/*
 * Reads err.log from a program folder, converts it from the ANSI code page and splits it into
 * lines on CRLF.
 */
#include "support/err_log.h"

#include <filesystem>

#include "platform/text/ansi_codepage.h"
#include "support/temp_dir.h"

namespace varnel::testing {

std::vector<std::string> ErrLogLines(const std::string& program_folder) {
  const std::string text = platform::FromAnsi(ReadFileBytes(program_folder + "/err.log"));
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    // A last line without CRLF still counts, and text ending in CRLF gives no empty last line; a
    // lone LF stays inside its line.
    std::size_t end = text.find("\r\n", start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

std::vector<std::string> ErrLogMessages(const std::string& program_folder) {
  std::vector<std::string> messages;
  for (const std::string& line : ErrLogLines(program_folder)) {
    // A line without the ") - " that ends the stamp is kept whole.
    std::size_t stamp = line.find(") - ");
    messages.push_back(stamp == std::string::npos ? line : line.substr(stamp + 4));
  }
  return messages;
}

void RemoveErrLog(const std::string& program_folder) {
  std::filesystem::remove(program_folder + "/err.log");
}

}  // namespace varnel::testing
