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
  Session(std::string verb, bool json, bool yes);
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // Provides what the verb needs before it runs: the start-up (Init) and
  // the central login (LoginCheck, which fills the FTP and central
  // credentials), as far as `needs` asks. False, with a note, when a step the
  // verb cannot do without failed; the err.log lines are shown as they come.
  bool Prepare(Needs needs);
  // The central login succeeded (for a verb that goes on without it).
  bool logged_in() const { return logged_in_; }
  const std::string& server() const { return server_; }
  const std::string& database() const { return database_; }

  // Asks the operator unless --yes was given; false cancels the run.
  bool Confirm(const std::string& question);

  // A value of the run: "key: line" on standard output for each text line
  // (the value itself when none are given), or the key of the JSON object.
  void Value(const std::string& key, Json value, std::vector<std::string> text = {});
  // A value for --json only: nothing in text.
  void Data(const std::string& key, Json value);
  // Text printed as it stands (a listing, a sentence), in order with the
  // values; nothing in JSON, where the values say the same.
  void Text(std::string text);
  // Files with their bytes: a JSON array of {"file", "bytes"}, a text line
  // "file (size)" each.
  void FilesValue(const std::string& key, const std::vector<FileBytes>& files);
  // A reason of the command's own, for a failure no err.log line explains.
  void Note(const std::string& text);

  // Lines logged from a mark on belong to what ran after it.
  std::size_t Mark() const { return log_.size(); }
  std::vector<std::string> LoggedSince(std::size_t mark) const;
  // Files the run archived and sent (whether or not progress is shown).
  const std::vector<FileBytes>& archived() const { return archived_; }
  const std::vector<FileBytes>& sent() const { return sent_; }
  std::int64_t rows_done() const { return rows_done_; }

  // Writes the output and gives the exit status. `refused`: the verb would
  // not run without a terminal or --yes.
  int Finish(Exit exit);
  int Refuse(const std::string& reason);

 private:
  void OnProgress(const Progress& progress);
  bool CentralLogin();

  std::string verb_;
  bool json_;
  bool yes_;
  bool cancelled_ = false;
  bool refused_ = false;
  ErrorStream err_;
  std::optional<ProgressView> view_;
  std::vector<std::string> log_;
  std::vector<std::string> notes_;
  std::vector<std::pair<std::string, Json>> values_;
  // Text output in order: "key: line" for each line, or a block as it
  // stands where the key is empty.
  std::vector<std::pair<std::string, std::vector<std::string>>> text_;
  std::vector<FileBytes> archived_, sent_;
  std::int64_t rows_done_ = 0;
  bool logged_in_ = false;
  std::string server_, database_;
};

}  // namespace varnel::cli
