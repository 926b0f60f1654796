#include "varnel/terminal.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <iostream>

namespace varnel::cli {
namespace {

// Columns of the terminal on standard error; 80 when it does not say.
std::size_t Columns() {
  winsize size{};
  if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
  return 80;
}

// `text` cut to fit `columns` cells: a status line must not wrap, or the
// next one could not replace it. Characters outside ASCII count two cells
// (the wide ones of Japanese file names), which errs on the short side.
std::string Fit(const std::string& text, std::size_t columns) {
  std::size_t cells = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    const std::size_t length = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
    const std::size_t width = c < 0x80 ? 1 : 2;
    if (cells + width > columns) break;
    cells += width;
    i += length;
  }
  return text.substr(0, i);
}

}  // namespace

bool StdinIsTerminal() { return ::isatty(STDIN_FILENO) == 1; }
bool StderrIsTerminal() { return ::isatty(STDERR_FILENO) == 1; }

void ErrorStream::ClearStatus() {
  if (status_shown_) std::fputs("\r\x1b[K", stderr);
  status_shown_ = false;
}

void ErrorStream::Line(const std::string& text) {
  ClearStatus();
  std::fputs(text.c_str(), stderr);
  std::fputc('\n', stderr);
  std::fflush(stderr);
}

void ErrorStream::Status(const std::string& text) {
  if (!terminal_) return;
  std::fputs("\r\x1b[K", stderr);
  std::fputs(Fit(text, Columns() - 1).c_str(), stderr);
  std::fflush(stderr);
  status_shown_ = true;
}

void ErrorStream::Prompt(const std::string& text) {
  ClearStatus();
  std::fputs(text.c_str(), stderr);
  std::fflush(stderr);
}

bool AskYesNo(ErrorStream& err, const std::string& question) {
  err.Prompt(question + " [y/N] ");
  std::string answer;
  if (!std::getline(std::cin, answer)) {
    err.Line("");
    return false;
  }
  while (!answer.empty() && (answer.back() == '\r' || answer.back() == ' ')) answer.pop_back();
  for (char& c : answer) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return answer == "y" || answer == "yes";
}

}  // namespace varnel::cli
