#include "common/log/log_line.h"

#include <cstdio>
#include <mutex>

#include "common/log/log.h"
#include "platform/files/paths.h"
#include "platform/files/scripting_fso.h"
#include "platform/files/text_file.h"
#include "platform/text/ansi_codepage.h"
#include "platform/text/clock.h"
#include "platform/text/regional.h"

namespace varnel {
namespace {

// Version text of the running program. Our programs carry no ".exe"; a file
// of that name wins where it exists. The program's file does not change under
// the running program, so it is read once per program path.
std::string RunningVersion() {
  static std::mutex lock;
  static std::string cached_exe, cached_version;
  std::string exe = platform::ProgramFile();
  std::lock_guard<std::mutex> guard(lock);
  if (exe != cached_exe) {
    std::string path = exe;
    if (platform::FileSystemObject().FileExists(exe + ".exe")) path += ".exe";
    cached_version = ExeVerGet(path).ToText();
    cached_exe = exe;
  }
  return cached_version;
}

}  // namespace

void AppendLogLine(const std::string& file_name, std::string& text) {
  std::string version = RunningVersion();
  // One reading for date and time: two could straddle midnight and stamp
  // the line a day early.
  platform::DateTime now = platform::Now();
  text =
      platform::FormatLongDate(now) + platform::FormatLongTime(now) + "(" + version + ") - " + text;
  SqlStrConv(text);

  // An existing log of another case ("Err.log", as Windows peers name it) is
  // the log: the other paths find files without regard to case too.
  std::string path = platform::MapPath(platform::ProgramFolder() + "/" + file_name);
  std::string error;
  bool written = false;
  try {
    written = platform::AppendLine(path, platform::ToAnsi(text) + "\r\n", &error);
  } catch (...) {
    error = "cannot convert the line";
  }
  if (!written) {
    std::fprintf(stderr, "%s: %s: %s\n", path.c_str(), error.c_str(), text.c_str());
  }
}

}  // namespace varnel
