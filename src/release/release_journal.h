// The journal of the float release: every row a release deletes, recorded
// before the delete is sent, so that a mistaken release can be undone. An
// SQLite file in the program folder (mode 0600; 0660 where the folder is
// shared by its group): one entry per release, one part per delete, one
// record per deleted row, each column of the row with its name, type and
// value as the database gave them.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/db/exact_values.h"
#include "platform/files/sqlite_file.h"

namespace varnel {

// Kinds of entries.
inline constexpr std::string_view kReleaseEntry = "release";  // a run of the release
inline constexpr std::string_view kReplaceEntry = "replace";  // rows an undo removed first
inline constexpr std::string_view kUndoEntry = "undo";        // rows an undo put back

// States of a part.
inline constexpr std::string_view kJournaled = "journaled";     // recorded, delete not confirmed
inline constexpr std::string_view kDeleted = "deleted";         // the delete was committed
inline constexpr std::string_view kFailed = "failed";           // the delete failed, rolled back
inline constexpr std::string_view kNotDeleted = "not deleted";  // an undo found the rows there
inline constexpr std::string_view kInserted = "inserted";       // an undo put the rows back

// Where the rows were: the in-store server (address and catalog) or the
// local database file.
struct JournalConnection {
  std::string kind;  // "in-store" or "local"
  std::string address;
  std::string catalog;
};
inline constexpr std::string_view kInStoreConnection = "in-store";
inline constexpr std::string_view kLocalConnection = "local";

// One statement of an entry on one table and the rows it removed (or, for
// an undo, put back).
struct JournalPart {
  long long id = 0;
  std::string table;
  std::string day;        // the date text of the delete's condition
  std::string statement;  // the statement as sent
  std::string state;
  long row_count = 0;
  platform::db::ExactRows rows;  // filled by Load, empty in a listing
};

struct JournalEntry {
  long long id = 0;
  std::string kind;
  std::string time;  // local time, "yyyy-mm-dd hh:mm:ss"
  std::string operator_name;
  std::string computer;
  std::string program;  // the executable that wrote the entry
  JournalConnection connection;
  long long of_entry = 0;   // undo and replace: the entry being undone
  long long undone_by = 0;  // release and replace: the undo that put the rows back
  std::vector<JournalPart> parts;
};

// The journal of the program folder.
std::string ReleaseJournalPath();
// Whether it is there; raises an Error saying so when a folder on the way is
// closed to this account.
bool ReleaseJournalExists();
// Journal/KeepDays of BrontalPro.ini: how many days entries are kept; 400
// when missing or below 1.
int JournalKeepDays();
// The clock's time in the journal's form.
std::string JournalTime();

class ReleaseJournal {
 public:
  // Opens the journal, creating the file and its tables when missing.
  // Raises an Error when it cannot be opened or is not a journal.
  explicit ReleaseJournal(const std::string& path = ReleaseJournalPath());

  // Removes the entries recorded more than `keep_days` days ago.
  void Prune(int keep_days);

  // Records `part` with its rows, and first `entry` when it has no id yet
  // (both ids are set). On the disk when it returns.
  void Append(JournalEntry& entry, JournalPart& part);
  // Records a whole entry with its parts in one go.
  void Record(JournalEntry& entry);
  void SetState(long long part, std::string_view state);

  // Entries recorded at or after `since` ("" for all), oldest first, with
  // their parts' row counts but not their rows.
  std::vector<JournalEntry> List(std::string_view since = "");
  // One entry with its rows.
  std::optional<JournalEntry> Load(long long id);

 private:
  void InsertEntry(JournalEntry& entry);
  void InsertPart(long long entry, JournalPart& part);
  void ReadParts(JournalEntry& entry, bool with_rows);
  platform::db::ExactRows ReadRows(long long part);

  platform::SqliteFile file_;
};

}  // namespace varnel
