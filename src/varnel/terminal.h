// The operator's terminal: whether the standard streams are one, questions
// asked on it, and standard error shared by log lines, notes and a status
// line for progress that the next output replaces.
#pragma once

#include <string>

namespace varnel::cli {

bool StdinIsTerminal();
bool StderrIsTerminal();

class ErrorStream {
 public:
  explicit ErrorStream(bool terminal) : terminal_(terminal) {}

  bool terminal() const { return terminal_; }
  // A whole line, in place of a status line that stands.
  void Line(const std::string& text);
  // A status line in place of the previous one; only on a terminal.
  void Status(const std::string& text);
  // Removes a status line that stands (a wait that is over).
  void EndStatus() { ClearStatus(); }
  // Writes `text` without a line end (a question), after a status line.
  void Prompt(const std::string& text);

 private:
  void ClearStatus();
  bool terminal_;
  bool status_shown_ = false;
};

// Asks on the terminal: the question on standard error, the answer read
// from standard input. True for "y" or "yes" in either case.
bool AskYesNo(ErrorStream& err, const std::string& question);

}  // namespace varnel::cli
