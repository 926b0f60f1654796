// One run of a verb: the start-up and central login as the family's programs
// do them, the err.log lines the run adds, the values it reports, and the
// output at the end (text, or one JSON object with --json).
#pragma once

#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "common/state/progress.h"
#include "varnel/outcome.h"
#include "varnel/progress_view.h"
#include "varnel/terminal.h"
#include "varnel/verb.h"
#include "varnel/verb_table.h"

namespace varnel::cli {

using Json = nlohmann::ordered_json;

// A file an operation archived or sent, with its bytes.
struct FileBytes {
  std::string file;
  std::int64_t bytes = 0;
};

class Session {
 public:
  // `verb` is empty when the command line named none (a usage error).
  Session(std::string verb, bool json, bool yes);
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  const std::string& verb() const { return verb_; }

  // The program folder (settings, err.log, journal) is there; false, with
  // the run's problem naming it, when it is not.
  bool RequireProgramFolder();
  // Provides what the verb needs before it runs: the start-up (Init) and
  // the central login (LoginCheck, which fills the FTP and central
  // credentials), as far as `needs` asks. False, with the run's problem,
  // when a step the verb cannot do without failed.
  bool Prepare(Needs needs);
  // What a failed start-up could not open, for a verb that went on without
  // it (Needs::kStartUpGently); none when the start-up succeeded.
  const std::optional<Problem>& start_up_problem() const { return start_up_problem_; }
  // The central login succeeded (for a verb that goes on without it).
  bool logged_in() const { return logged_in_; }
  const std::string& server() const { return server_; }
  const std::string& database() const { return database_; }

  // Asks the operator unless --yes was given. False when the answer was not
  // yes: the run's problem says so, and the verb returns Exit::kRefused.
  bool Confirm(const std::string& question);

  // A value of the run: "key: line" on standard output for each text line
  // (the value itself when none are given), or the key of the JSON object.
  // Numbers go in as numbers, states as {"code", "text"}.
  void Value(const std::string& key, Json value, std::vector<std::string> text = {});
  // A value for --json only: nothing in text.
  void Data(const std::string& key, Json value);
  // Text printed as it stands (a listing, a sentence), in order with the
  // values; nothing in JSON, where the values say the same.
  void Text(std::string text);
  // Files with their bytes: a JSON array of {"file", "bytes"}, a text line
  // "file (size)" each.
  void FilesValue(const std::string& key, const std::vector<FileBytes>& files);
  // A line of the command's own that is no failure (a warning, how the run
  // goes on): on standard error and in "messages".
  void Note(const std::string& text);

  // The run's problem: the one line varnel itself gives, on standard error
  // before the err.log lines that go with it, and "problem" in JSON. The
  // first of a run is its problem; a later one is shown as a note. Each
  // returns the exit the verb then returns.
  Exit Fail(const Problem& problem);
  Exit Refuse(const Problem& problem);
  // The run was stopped by Ctrl-C or SIGTERM at a safe point: `how_far`
  // says what got done ("masked 36000 of 100000 customers"), `rest` what
  // becomes of the remainder. Logs one line and gives 130 or 143.
  Exit Interrupted(const std::string& how_far, const std::string& rest);
  // After the verb: a stop that was asked turns a run that did not succeed
  // into an interrupted one (`prepared`: the start-up and login were done).
  Exit AfterStop(Exit exit, bool prepared);

  // A wrong verb, option or argument: the problem in words, the suggestions
  // for a misspelt word ("did you mean ...?"), and where help is.
  Exit UsageError(const std::string& cause, const std::vector<std::string>& suggestions = {});

  // Lines logged from a mark on belong to what ran after it.
  std::size_t Mark() const { return log_.size(); }
  std::vector<std::string> LoggedSince(std::size_t mark) const;
  // Files the run archived and sent (whether or not progress is shown).
  const std::vector<FileBytes>& archived() const { return archived_; }
  const std::vector<FileBytes>& sent() const { return sent_; }
  std::int64_t rows_done() const { return rows_done_; }
  std::int64_t rows_total() const { return rows_total_; }

  // Writes the output and gives the exit status.
  int Finish(Exit exit);

 private:
  void OnProgress(const Progress& progress);
  void OnLogged(const std::string& line);
  void OnConnectWait(const std::string& address, long waited, long timeout);
  bool CentralLogin(bool going_on);
  void SetProblem(const Problem& problem);
  void WarnOfGarbledSettings(const std::string& file);
  // Prints the err.log lines held since the last of the command's own lines.
  void ShowLogged();
  std::string Prefix() const;

  std::string verb_;
  bool json_;
  bool yes_;
  ErrorStream err_;
  std::optional<ProgressView> view_;
  std::vector<std::string> log_;
  std::size_t log_shown_ = 0;
  std::vector<std::string> notes_;
  std::optional<Problem> problem_;
  std::vector<std::string> suggestions_;
  std::vector<std::pair<std::string, Json>> values_;
  // Text output in order: "key: line" for each line, or a block as it
  // stands where the key is empty.
  std::vector<std::pair<std::string, std::vector<std::string>>> text_;
  std::vector<FileBytes> archived_, sent_;
  std::int64_t rows_done_ = 0;
  std::int64_t rows_total_ = 0;
  // The server being connected, for the wait shown on a terminal, and the
  // start-up's attempt at it.
  std::string connecting_;
  int attempt_ = 0, attempts_ = 0;
  bool logged_in_ = false;
  std::optional<Problem> start_up_problem_;
  std::string server_, database_;
};

}  // namespace varnel::cli
