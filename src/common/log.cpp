#include "common/log.h"

#include <cstdio>
#include <mutex>

#include "common/sql_quote.h"
#include "common/state.h"
#include "platform/ansi_codepage.h"
#include "platform/clock.h"
#include "platform/paths.h"
#include "platform/regional.h"
#include "platform/scripting_fso.h"
#include "platform/text_file.h"
#include "platform/utf8.h"
#include "platform/version_info.h"

namespace varnel {
namespace {

// Version text of the running program. Our programs carry no ".exe"; a file
// of that name wins where it exists. The program's file does not change under
// the running program, so it is read once per program path.
std::string RunningVersion() {
  static std::mutex lock;
  static std::string cached_exe, cached_version;
  std::string exe = platform::ProgramFolder() + "/" + platform::ExeName();
  std::lock_guard<std::mutex> guard(lock);
  if (exe != cached_exe) {
    std::string path = exe;
    if (platform::FileSystemObject().FileExists(exe + ".exe")) path += ".exe";
    cached_version = ExeVerGet(path).ToText();
    cached_exe = exe;
  }
  return cached_version;
}

void RemoveAll(std::string& text, char c) { std::erase(text, c); }

}  // namespace

std::string SqlStrConv(std::string& text) {
  std::string doubled;
  doubled.reserve(text.size() + 8);
  for (char c : text) {
    doubled.push_back(c);
    if (c == '\'') doubled.push_back('\'');
  }
  text = std::move(doubled);
  RemoveAll(text, '\0');
  RemoveAll(text, '\r');
  RemoveAll(text, '\n');
  return text;
}

platform::Variant ExeVerGet(const std::string& path) {
  std::optional<platform::FixedFileVersion> v = platform::GetFileVersion(path);
  if (!v) return platform::Variant();
  // Each word shows as a signed 16-bit number; the build word is not shown.
  return platform::Variant(std::to_string(static_cast<std::int16_t>(v->major)) + "." +
                           std::to_string(static_cast<std::int16_t>(v->minor)) + "." +
                           std::to_string(static_cast<std::int16_t>(v->revision)));
}

std::string LogInsertStatement(const std::string& kaiin_no, const std::string& kaiin_name,
                               const std::string& log_time, const std::string& line) {
  return std::string("insert into ログテーブル (") + " TEN_CODE," + " TEN_NAME," + " LOG_TIME," +
         " LOG_MES" + " ) VALUES (" + " '" + SqlQuote(platform::Right(kaiin_no, 6)) + "'," + " '" +
         SqlQuote(kaiin_name) + "'," + " '" + SqlQuote(log_time) + "'," + " '" + line + "'" + " );";
}

void ErrLogOut(std::string& text, const platform::Variant& flag) {
  std::string version = RunningVersion();
  // One reading for date and time: two could straddle midnight and stamp
  // the line a day early.
  platform::DateTime now = platform::Now();
  text =
      platform::FormatLongDate(now) + platform::FormatLongTime(now) + "(" + version + ") - " + text;
  SqlStrConv(text);

  // A log that cannot be written must not take the program down: say so on
  // standard error and still offer the line to the central table.
  std::string path = platform::ProgramFolder() + "/err.log";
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

  try {
    CommonState& state = State();
    // Executing on a closed connection can only fail, and that is ignored.
    if (state.CnSql.State() != platform::db::adStateClosed) {
      state.CnSql.Execute(LogInsertStatement(state.KaiinNo, state.KaiinName,
                                             platform::FormatGeneralDate(platform::Now()), text));
    }
  } catch (...) {
    // The central copy is best effort: the line is in the file.
  }
  static_cast<void>(flag);  // "YES" or "NO": the flag changes nothing
}

}  // namespace varnel
