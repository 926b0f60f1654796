/*
 * Session collects what a verb's run reports and prints the results once, at the end. The
 * constructor registers hooks for err.log lines, progress, start-up attempts and connect waits,
 * and the destructor clears them, so one Session spans the run. Prepare runs the start-up and the
 * central login as the verb's Needs ask. Note, Fail, Refuse, Interrupted and UsageError add
 * messages and set the run's Problem, while Value, Data, Text and FilesValue gather results.
 * Finish writes either one JSON object or the text lines to standard output and returns the exit
 * status, and ShowLogged echoes each err.log line to standard error once.
 */
#include "varnel/session.h"

#include <csignal>
#include <cstdio>

#include "common/log/log.h"
#include "common/startup/init.h"
#include "common/startup/startup_progress.h"
#include "common/state/state.h"
#include "common/store/login_check.h"
#include "platform/db/connect_wait.h"
#include "platform/files/file_facts.h"
#include "platform/files/paths.h"
#include "platform/files/read_file.h"
#include "platform/runtime/interruption.h"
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
  // Dumps with no indent and ensure_ascii off, and with replace, so a byte that is not valid UTF-8
  // becomes U+FFFD instead of throwing.
  return json.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::string TextOf(const Json& value) {
  // A string prints without JSON quotes, and anything else prints in its JSON form, so 42 gives
  // "42" and null gives "null".
  if (value.is_string()) return value.get<std::string>();
  return Dump(value);
}

// Used for fields where empty text means none: where, action and an empty verb.
Json TextOrNull(const std::string& text) { return text.empty() ? Json(nullptr) : Json(text); }

// "'a'", "'a' or 'b'", "'a', 'b' or 'c'".
std::string Alternatives(const std::vector<std::string>& words) {
  std::string text;
  // Words are joined by ", " except the last, which is joined by " or ". A single word stands
  // alone, and an empty list gives "".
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

// The settings are read key by key, and a file that holds no section (binary
// bytes, another format) gives the defaults without a word: say so once.
void Session::WarnOfGarbledSettings(const std::string& file) {
  const std::optional<std::string> text = platform::ReadWholeFile(file);
  // A missing file, or one of whitespace only, gets no warning.
  if (!text || text->find_first_not_of(" \t\r\n") == std::string::npos) return;
  const bool binary = text->find('\0') != std::string::npos;
  bool section = false;
  // The scan stops at the first line whose first character other than a space or tab is '[',
  // moving `at` forward one line at a time.
  for (std::size_t at = 0; at < text->size() && !section;) {
    const std::size_t start = text->find_first_not_of(" \t", at);
    if (start != std::string::npos && (*text)[start] == '[') section = true;
    const std::size_t end = text->find('\n', at);
    at = end == std::string::npos ? text->size() : end + 1;
  }
  // A NUL byte anywhere in the file warns even when a section header is present.
  if (!binary && section) return;
  Note(Format(Tr("warning: %s is no settings file (%s): every setting takes its default; mend or "
                 "remove the file"),
              file.c_str(), binary ? Tr("binary bytes") : Tr("no [section] in it")));
}

Session::Session(std::string verb, bool json, bool yes)
    : verb_(std::move(verb)), json_(json), yes_(yes), err_(StderrIsTerminal()) {
  if (err_.terminal()) view_.emplace(err_, verb_);
  SetErrLogListener([this](const std::string& line) { OnLogged(line); });
  SetProgressHook([this](const Progress& progress) { OnProgress(progress); });
  // The attempt counts are kept for OnConnectWait, which shows them while the in-store server is
  // being reached.
  SetStartupProgressHook([this](const StartupProgress& p) {
    attempt_ = p.attempt;
    attempts_ = p.attempts;
  });
  if (err_.terminal() && !json_) {
    platform::db::SetConnectWaitHook([this](const platform::db::ConnectWait& wait) {
      OnConnectWait(wait.address, wait.waited, wait.timeout);
    });
  }
}

Session::~Session() {
  // Each hook captures `this`, so all of them are cleared before the Session goes away.
  SetErrLogListener(nullptr);
  SetProgressHook(nullptr);
  SetStartupProgressHook(nullptr);
  platform::db::SetConnectWaitHook(nullptr);
}

// "connecting to central server 127.0.0.1,47001 (12 s of 600)"; the
// start-up's attempts at the in-store server as its window counts them.
void Session::OnConnectWait(const std::string& address, long waited, long timeout) {
  // connecting_ holds the untranslated mark set by Prepare or CentralLogin and is translated here;
  // when it is empty the line says just "server".
  const char* server = connecting_.empty() ? Tr("server") : Tr(connecting_.c_str());
  std::string seconds =
      timeout > 0 ? Format(Tr("%ld s of %ld"), waited, timeout) : Format(Tr("%ld s"), waited);
  // Attempt 2 of 11 at 12 s of 600 shows "(2/11, 12 s of 600)".
  if (connecting_ == "in-store server" && attempts_ > 0) {
    seconds = Format(Tr("%d/%d, %s"), attempt_, attempts_, seconds.c_str());
  }
  err_.Status(Format(Tr("connecting to %s %s (%s)"), server, address.c_str(), seconds.c_str()));
}

std::string Session::Prefix() const {
  // Gives "varnel release: " for a verb, or "varnel: " when no verb is known.
  return verb_.empty() ? "varnel: " : "varnel " + verb_ + ": ";
}

// The lines wait for the command's own line that explains them; meanwhile a
// terminal shows the latest as the status line, so a long wait is seen.
void Session::OnLogged(const std::string& line) {
  // log_ keeps every line for the JSON "log" field and for LoggedSince, and log_shown_ counts how
  // many lines have been printed.
  log_.push_back(line);
  err_.Status(ReadableLine(line));
}

void Session::ShowLogged() {
  // Prints only the lines not shown yet, so repeated calls never print a line twice.
  for (; log_shown_ < log_.size(); ++log_shown_) err_.Line(ReadableLine(log_[log_shown_]));
}

void Session::OnProgress(const Progress& p) {
  switch (p.step) {
    case ProgressStep::kArchived:
      // The archived and sent lists and the row counts are kept whether or not a view shows them.
      archived_.push_back({std::string(p.item), p.done});
      break;
    case ProgressStep::kSent:
      sent_.push_back({std::string(p.item), p.done});
      break;
    case ProgressStep::kRows:
      rows_done_ = p.done;
      rows_total_ = p.total;
      break;
    default:
      break;
  }
  if (view_) view_->Show(p);
}

bool Session::RequireProgramFolder() {
  const std::string folder = platform::ProgramFolder();
  const platform::FileFacts facts = platform::LookAtPath(folder);
  if (facts.exists && facts.folder) {
    // Only a folder that exists gets the settings check.
    WarnOfGarbledSettings(folder + "/BrontalPro.ini");
    return true;
  }
  // A missing folder with no reported problem gives "no program folder (PATH): missing; set
  // VARNEL_PROGRAM_FOLDER …".
  Fail({Tr("no program folder"), folder,
        facts.exists ? Tr("not a folder")
                     : (facts.problem.empty() ? std::string(Tr("missing"))
                                              : Format(Tr("missing: %s"), facts.problem.c_str())),
        Tr("set VARNEL_PROGRAM_FOLDER to the folder of BrontalPro.ini and err.log")});
  return false;
}

bool Session::Prepare(Needs needs) {
  if (needs == Needs::kNothing) return true;
  // The mark is the log's size at this point, so LoggedSince(mark) gives only the lines the
  // start-up wrote.
  const std::size_t mark = Mark();
  connecting_ = platform::TrMark("in-store server");
  platform::db::ForgetConnectFailure();
  const int init = Init();
  err_.EndStatus();  // the wait shown is over
  // A stop asked during the start-up is said as such, not as its failure.
  if (init != 0 && platform::Interrupted()) return false;
  connecting_.clear();
  if (init != 0) {
    // start_up_problem_ is kept even when the verb goes on.
    start_up_problem_ = StartUpProblem(LoggedSince(mark), verb_);
    switch (needs) {
      case Needs::kStartUpGently:
        break;  // the verb meets the failure; its lines are shown
      case Needs::kInStorePart:
        // kInStorePart goes on only when the in-store part finished; otherwise it falls through
        // and fails as the default case does.
        if (InStorePartDone()) {
          Note(Format(Tr("the start-up failed after its in-store part (see the err.log lines "
                         "below); %s goes on, as the window's run button does"),
                      verb_.c_str()));
          break;
        }
        [[fallthrough]];
      default:
        Fail(*start_up_problem_);
        return false;
    }
  }
  // Any need other than the two login needs ends here, without the central login.
  if (needs != Needs::kLogin && needs != Needs::kLoginGently) return true;
  logged_in_ = CentralLogin(needs == Needs::kLoginGently);
  // A verb that goes on without the login does not go on after a stop.
  return logged_in_ || (needs == Needs::kLoginGently && !platform::Interrupted());
}

bool Session::CentralLogin(bool going_on) {
  const std::size_t mark = Mark();
  connecting_ = platform::TrMark("central server");
  platform::db::ForgetConnectFailure();
  // A result of -1 from LoginCheck means the login succeeded.
  const bool logged_in = LoginCheck(server_, database_) == -1;
  err_.EndStatus();
  if (!logged_in && platform::Interrupted()) return false;
  connecting_.clear();
  if (logged_in) return true;
  // LoginProblem is told whether the login wrote any err.log lines since the mark.
  const Problem problem = LoginProblem(!LoggedSince(mark).empty());
  if (going_on) {
    // A gentle login failure is only a note: problem_ stays unset, so the run can still succeed.
    Note(ProblemText(problem));
  } else {
    Fail(problem);
  }
  return false;
}

bool Session::Confirm(const std::string& question) {
  // With --yes set, no question is asked.
  if (yes_) return true;
  // What the run logged so far belongs to the question.
  ShowLogged();
  if (AskYesNo(err_, question)) return true;
  // A "no" sets the run's problem as a refusal, and the caller gets false.
  Refuse({Tr("cancelled"), "", Tr("the answer was not yes"), Tr("nothing was changed")});
  return false;
}

void Session::Value(const std::string& key, Json value, std::vector<std::string> text) {
  // A value given no text lines prints in text as TextOf(value).
  if (text.empty()) text.push_back(TextOf(value));
  text_.emplace_back(key, std::move(text));
  values_.emplace_back(key, std::move(value));
}

void Session::Data(const std::string& key, Json value) {
  // Data goes only into the JSON, and the text output never shows it.
  values_.emplace_back(key, std::move(value));
}

void Session::Text(std::string text) {
  // Text lines are printed with fputs as they stand, so a trailing newline is added here.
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
  // A note goes to stderr at once with the prefix, followed by any err.log lines not yet shown.
  err_.Line(Prefix() + text);
  ShowLogged();
}

void Session::SetProblem(const Problem& problem) {
  // Only the first problem becomes the run's problem, and any later one is printed as a note.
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

Exit Session::Interrupted(const std::string& how_far, const std::string& rest) {
  // The signal decides the exit: SIGTERM ends with 143, and any other signal with 130.
  const int signal = platform::Interruption();
  const Problem problem{Format(Tr("interrupted by %s"), platform::InterruptionName(signal)), "",
                        how_far, rest};
  // The stop is the run's problem, whatever failed on the way to it.
  if (problem_) {
    Note(ProblemText(*problem_));
    problem_.reset();
  }
  SetProblem(problem);
  // The interruption is also written to err.log under the verb's name.
  LogError(verb_, ProblemText(problem));
  ShowLogged();
  return signal == SIGTERM ? Exit::kTerminated : Exit::kInterrupted;
}

Exit Session::AfterStop(Exit exit, bool prepared) {
  // Nothing changes unless a stop was asked for and the verb has not already reported it.
  if (!platform::Interrupted() || exit == Exit::kInterrupted || exit == Exit::kTerminated) {
    return exit;
  }
  // A run that succeeded stays a success, with a note of the late stop.
  if (exit == Exit::kSuccess) {
    Note(Format(Tr("the stop (%s) came when the work was done"),
                platform::InterruptionName(platform::Interruption())));
    return exit;
  }
  const std::string again = Format(Tr("run 'varnel %s' again"), verb_.c_str());
  // A run that was not prepared with connecting_ still set was stopped during a connect, because
  // Prepare returns before clearing it.
  if (!prepared) {
    return Interrupted(connecting_.empty()
                           ? std::string(Tr("stopped during the start-up; nothing was changed"))
                           : Format(Tr("stopped while connecting to the %s; nothing was changed"),
                                    Tr(connecting_.c_str())),
                       again);
  }
  // A refused run was stopped before it did anything.
  if (exit == Exit::kRefused)
    return Interrupted(Tr("stopped before it began; nothing was changed"), again);
  return Interrupted(Tr("stopped before the end (see the err.log lines)"), again);
}

Exit Session::UsageError(const std::string& cause, const std::vector<std::string>& suggestions) {
  // The help hint names the verb when one is known, as in "try 'varnel release --help'".
  const std::string help = verb_.empty() ? "varnel --help" : "varnel " + verb_ + " --help";
  std::string line = cause;
  if (!suggestions.empty()) {
    line = Format(Tr("%s; did you mean %s?"), line.c_str(), Alternatives(suggestions).c_str());
  }
  const std::string try_help = Format(Tr("try '%s'"), help.c_str());
  suggestions_ = suggestions;
  // A usage error sets problem_ directly rather than through SetProblem, so it replaces any
  // earlier problem and prints no err.log lines.
  problem_ = Problem{Tr("the command line"), "", cause, try_help};
  notes_.push_back(line);
  notes_.push_back(try_help);
  err_.Line(Prefix() + line);
  err_.Line(try_help);
  return Exit::kUsage;
}

std::vector<std::string> Session::LoggedSince(std::size_t mark) const {
  // A mark beyond the log's end is clamped, which gives an empty list.
  return {log_.begin() + static_cast<std::ptrdiff_t>(std::min(mark, log_.size())), log_.end()};
}

int Session::Finish(Exit exit) {
  // A failing exit with no recorded problem still gets one, and its cause says whether there are
  // err.log lines to read.
  if (exit != Exit::kSuccess && !problem_) {
    // Every run that did not succeed says so in a line of its own.
    SetProblem({Format(Tr("%s failed"), verb_.c_str()), "",
                log_.empty() ? Tr("no reason was logged") : Tr("see the err.log lines below"), ""});
  }
  ShowLogged();
  // A progress line left on the terminal would share its line with the
  // results on standard output.
  err_.EndStatus();
  const int status = static_cast<int>(exit);
  if (json_) {
    Json out;
    out["verb"] = TextOrNull(verb_);
    out["result"] = ResultName(exit);
    out["exit_status"] = status;
    // The values follow verb, result and exit_status. A repeated key overwrites the earlier value,
    // which keeps its first position.
    for (const auto& [key, value] : values_) out[key] = value;
    if (problem_) {
      out["problem"] = {{"what", problem_->what},
                        {"where", TextOrNull(problem_->where)},
                        {"cause", problem_->cause},
                        {"action", TextOrNull(problem_->action)}};
    }
    // "suggestions" appears only for a usage exit, as an array even when it is empty.
    if (exit == Exit::kUsage) out["suggestions"] = suggestions_;
    out["log"] = log_;
    out["messages"] = notes_;
    std::printf("%s\n", Dump(out).c_str());
  } else {
    // The text output prints only results: a keyed line as "key: line" and unkeyed text as
    // written, since the messages already went to stderr.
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
  // Standard output is flushed before the status is returned.
  std::fflush(stdout);
  return status;
}

}  // namespace varnel::cli
