#include "varnel/session.h"

#include <cstdio>

#include "common/log/log.h"
#include "common/startup/init.h"
#include "common/state/state.h"
#include "common/store/login_check.h"
#include "varnel/byte_text.h"

namespace varnel::cli {
namespace {

// Values of the database may be in any encoding: never let one break the
// output.
std::string Dump(const Json& json) {
  return json.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::string TextOf(const Json& value) {
  if (value.is_string()) return value.get<std::string>();
  return Dump(value);
}

}  // namespace

Session::Session(std::string verb, bool json, bool yes)
    : verb_(std::move(verb)), json_(json), yes_(yes), err_(StderrIsTerminal()) {
  if (err_.terminal()) view_.emplace(err_, verb_);
  SetErrLogListener([this](const std::string& line) {
    log_.push_back(line);
    // The line says why an operation failed: the operator sees it at once.
    err_.Line(line);
  });
  SetProgressHook([this](const Progress& progress) { OnProgress(progress); });
}

Session::~Session() {
  SetErrLogListener(nullptr);
  SetProgressHook(nullptr);
}

void Session::OnProgress(const Progress& p) {
  switch (p.step) {
    case ProgressStep::kArchived:
      archived_.push_back({std::string(p.item), p.done});
      break;
    case ProgressStep::kSent:
      sent_.push_back({std::string(p.item), p.done});
      break;
    case ProgressStep::kRows:
      rows_done_ = p.done;
      break;
    default:
      break;
  }
  if (view_) view_->Show(p);
}

bool Session::Prepare(Needs needs) {
  if (needs == Needs::kNothing) return true;
  // A gentle start-up's failure is for the verb to meet: its lines are shown.
  if (Init() != 0 && needs != Needs::kStartUpGently) {
    Note("the start-up failed (see the err.log lines above); " + verb_ +
         " needs the shop's settings");
    return false;
  }
  if (needs != Needs::kLogin && needs != Needs::kLoginGently) return true;
  logged_in_ = CentralLogin();
  return logged_in_ || needs == Needs::kLoginGently;
}

bool Session::CentralLogin() {
  const std::size_t mark = Mark();
  if (LoginCheck(server_, database_) == -1) return true;
  if (LoggedSince(mark).empty()) {
    Note("the central login found no login for shop " + State().KaiinNo);
  } else {
    Note("the central login failed");
  }
  return false;
}

bool Session::Confirm(const std::string& question) {
  if (yes_) return true;
  if (AskYesNo(err_, question)) return true;
  cancelled_ = true;
  Note("cancelled: nothing was changed");
  return false;
}

void Session::Value(const std::string& key, Json value, std::vector<std::string> text) {
  if (text.empty()) text.push_back(TextOf(value));
  text_.emplace_back(key, std::move(text));
  values_.emplace_back(key, std::move(value));
}

void Session::Data(const std::string& key, Json value) {
  values_.emplace_back(key, std::move(value));
}

void Session::Text(std::string text) {
  if (!text.empty() && text.back() != '\n') text += '\n';
  text_.emplace_back(std::string(), std::vector<std::string>{std::move(text)});
}

void Session::FilesValue(const std::string& key, const std::vector<FileBytes>& files) {
  Json list = Json::array();
  std::vector<std::string> text;
  for (const FileBytes& f : files) {
    list.push_back({{"file", f.file}, {"bytes", f.bytes}});
    text.push_back(f.file + " (" + ByteText(f.bytes) + ")");
  }
  // A value without lines prints nothing in text.
  text_.emplace_back(key, std::move(text));
  values_.emplace_back(key, std::move(list));
}

void Session::Note(const std::string& text) {
  notes_.push_back(text);
  err_.Line("varnel " + verb_ + ": " + text);
}

std::vector<std::string> Session::LoggedSince(std::size_t mark) const {
  return {log_.begin() + static_cast<std::ptrdiff_t>(std::min(mark, log_.size())), log_.end()};
}

int Session::Refuse(const std::string& reason) {
  refused_ = true;
  Note(reason);
  return Finish(Exit::kUsage);
}

int Session::Finish(Exit exit) {
  const int status = static_cast<int>(exit);
  if (json_) {
    Json out;
    out["verb"] = verb_;
    out["result"] = exit == Exit::kSuccess ? "success"
                    : refused_             ? "refused"
                    : cancelled_           ? "cancelled"
                                           : "failure";
    out["exit_status"] = status;
    for (const auto& [key, value] : values_) out[key] = value;
    out["log"] = log_;
    out["messages"] = notes_;
    std::printf("%s\n", Dump(out).c_str());
  } else {
    for (const auto& [key, lines] : text_) {
      for (const std::string& line : lines) {
        if (key.empty()) {
          std::fputs(line.c_str(), stdout);
        } else {
          std::printf("%s: %s\n", key.c_str(), line.c_str());
        }
      }
    }
  }
  std::fflush(stdout);
  return status;
}

}  // namespace varnel::cli
