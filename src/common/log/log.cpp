#include "common/log/log.h"

#include "common/db/sql_quote.h"
#include "common/log/log_line.h"
#include "common/state/state.h"
#include "config/credentials.h"
#include "platform/files/paths.h"
#include "platform/files/version_info.h"
#include "platform/text/clock.h"
#include "platform/text/regional.h"
#include "platform/text/utf8.h"

namespace varnel {
namespace {

void RemoveAll(std::string& text, char c) { std::erase(text, c); }

std::function<void(const std::string&)>& Listener() {
  static std::function<void(const std::string&)> listener;
  return listener;
}

// The warning of a credentials file others may read is a line of err.log,
// where support looks.
[[maybe_unused]] const bool kCredentialsWarningLogged = [] {
  SetCredentialsWarning([](const std::string& text) { LogError("GetCredential", text); });
  return true;
}();

}  // namespace

void LogError(std::string_view procedure, std::string_view message, const char* flag) {
  std::string line = platform::ExeName();
  line.append("(").append(procedure).append("):").append(message);
  ErrLogOut(line, flag);
}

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

void SetErrLogListener(std::function<void(const std::string& line)> listener) {
  Listener() = std::move(listener);
}

void ErrLogOut(std::string& text, const platform::Variant& flag) {
  // The line is offered to the central table even when the file refused it.
  AppendLogLine("err.log", text);
  if (auto& listener = Listener()) {
    try {
      listener(text);
    } catch (...) {
      // Showing the line must not stop the logger: it is in the file.
    }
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
