#include "varnel/session.h"

#include <cstdio>

#include "common/log/log.h"
#include "common/startup/init.h"
#include "common/state/state.h"
#include "common/store/login_check.h"
#include "platform/text/translation.h"
#include "varnel/byte_text.h"
#include "varnel/log_history.h"
#include "varnel/startup_problem.h"

namespace varnel::cli {
namespace {

using platform::Format;
using platform::Tr;

// Values of the database may be in any encoding: never let one break the
// output.
std::string Dump(const Json& json) {
  return json.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::string TextOf(const Json& value) {
  if (value.is_string()) return value.get<std::string>();
  return Dump(value);
}

Json TextOrNull(const std::string& text) { return text.empty() ? Json(nullptr) : Json(text); }

// "'a'", "'a' or 'b'", "'a', 'b' or 'c'".
std::string Alternatives(const std::vector<std::string>& words) {
  std::string text;
  for (std::size_t i = 0; i < words.size(); ++i) {
    const std::string word = Format(Tr("'%s'"), words[i].c_str());
    if (i == 0) {
      text = word;
    } else if (i + 1 == words.size()) {
      text = Format(Tr("%s or %s"), text.c_str(), word.c_str());
    } else {
      text = Format(Tr("%s, %s"), text.c_str(), word.c_str());
    }
  }
  return text;
}

}  // namespace

Session::Session(std::string verb, bool json, bool yes)
    : verb_(std::move(verb)), json_(json), yes_(yes), err_(StderrIsTerminal()) {
  if (err_.terminal()) view_.emplace(err_, verb_);
  SetErrLogListener([this](const std::string& line) { OnLogged(line); });
  SetProgressHook([this](const Progress& progress) { OnProgress(progress); });
}

Session::~Session() {
  SetErrLogListener(nullptr);
  SetProgressHook(nullptr);
}

std::string Session::Prefix() const {
  return verb_.empty() ? "varnel: " : "varnel " + verb_ + ": ";
}

// The lines wait for the command's own line that explains them; meanwhile a
// terminal shows the latest as the status line, so a long wait is seen.
void Session::OnLogged(const std::string& line) {
  log_.push_back(line);
  err_.Status(ReadableLine(line));
}

void Session::ShowLogged() {
  for (; log_shown_ < log_.size(); ++log_shown_) err_.Line(ReadableLine(log_[log_shown_]));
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
  const std::size_t mark = Mark();
  if (Init() != 0) {
    switch (needs) {
      case Needs::kStartUpGently:
        break;  // the verb meets the failure; its lines are shown
      case Needs::kInStorePart:
        if (InStorePartDone()) {
          Note(Format(Tr("the start-up failed after its in-store part (see the err.log lines "
                         "below); %s goes on, as the window's run button does"),
                      verb_.c_str()));
          break;
        }
        [[fallthrough]];
      default:
        Fail(StartUpProblem(LoggedSince(mark), verb_));
        return false;
    }
  }
  if (needs != Needs::kLogin && needs != Needs::kLoginGently) return true;
  logged_in_ = CentralLogin(needs == Needs::kLoginGently);
  return logged_in_ || needs == Needs::kLoginGently;
}

bool Session::CentralLogin(bool going_on) {
  const std::size_t mark = Mark();
  if (LoginCheck(server_, database_) == -1) return true;
  const Problem problem = LoginProblem(!LoggedSince(mark).empty());
  if (going_on) {
    Note(ProblemText(problem));
  } else {
    Fail(problem);
  }
  return false;
}

bool Session::Confirm(const std::string& question) {
  if (yes_) return true;
  // What the run logged so far belongs to the question.
  ShowLogged();
  if (AskYesNo(err_, question)) return true;
  Refuse({Tr("cancelled"), "", Tr("the answer was not yes"), Tr("nothing was changed")});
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
  err_.Line(Prefix() + text);
  ShowLogged();
}

void Session::SetProblem(const Problem& problem) {
  if (problem_) {
    Note(ProblemText(problem));
    return;
  }
  problem_ = problem;
  Note(ProblemText(problem));
}

Exit Session::Fail(const Problem& problem) {
  SetProblem(problem);
  return Exit::kFailure;
}

Exit Session::Refuse(const Problem& problem) {
  SetProblem(problem);
  return Exit::kRefused;
}

Exit Session::UsageError(const std::string& cause, const std::vector<std::string>& suggestions) {
  const std::string help = verb_.empty() ? "varnel --help" : "varnel " + verb_ + " --help";
  std::string line = cause;
  if (!suggestions.empty()) {
    line = Format(Tr("%s; did you mean %s?"), line.c_str(), Alternatives(suggestions).c_str());
  }
  const std::string try_help = Format(Tr("try '%s'"), help.c_str());
  suggestions_ = suggestions;
  problem_ = Problem{Tr("the command line"), "", cause, try_help};
  notes_.push_back(line);
  notes_.push_back(try_help);
  err_.Line(Prefix() + line);
  err_.Line(try_help);
  return Exit::kUsage;
}

std::vector<std::string> Session::LoggedSince(std::size_t mark) const {
  return {log_.begin() + static_cast<std::ptrdiff_t>(std::min(mark, log_.size())), log_.end()};
}

int Session::Finish(Exit exit) {
  if (exit != Exit::kSuccess && !problem_) {
    // Every run that did not succeed says so in a line of its own.
    SetProblem({Format(Tr("%s failed"), verb_.c_str()), "",
                log_.empty() ? Tr("no reason was logged") : Tr("see the err.log lines below"), ""});
  }
  ShowLogged();
  const int status = static_cast<int>(exit);
  if (json_) {
    Json out;
    out["verb"] = TextOrNull(verb_);
    out["result"] = ResultName(exit);
    out["exit_status"] = status;
    for (const auto& [key, value] : values_) out[key] = value;
    if (problem_) {
      out["problem"] = {{"what", problem_->what},
                        {"where", TextOrNull(problem_->where)},
                        {"cause", problem_->cause},
                        {"action", TextOrNull(problem_->action)}};
    }
    if (exit == Exit::kUsage) out["suggestions"] = suggestions_;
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
