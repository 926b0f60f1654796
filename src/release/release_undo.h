// Undoing a release from its journal: the rows it deleted go back into their
// tables on the connection they came from, in one transaction. The undo is
// planned first (what goes back, what is in the way), shown to the operator,
// and applied only while the tables still hold what the plan found.
#pragma once

#include <string>
#include <vector>

#include "platform/db/exact_values.h"
#include "release/release_journal.h"

namespace varnel {

enum class UndoOutcome {
  Restored,       // the rows are back (after the rows of that day were removed, when asked)
  Ready,          // a plan that can be applied; nothing was changed
  NothingToUndo,  // the release stopped before its delete: its rows are still there
  Refused,        // rows of the released day are there again, or the tables changed
                  // after the plan; nothing was changed
  AlreadyUndone,  // an earlier undo put the rows back
  NotUndoable,    // an undo's own entry
  NotFound,       // no such entry, or no journal at all
  Failed,         // an error (logged); nothing was changed on the shop's database
};

// What the undo found and did in one table.
struct UndoTable {
  std::string table;
  std::string day;
  long journaled = 0;        // rows the entry recorded
  long present = 0;          // rows of that day in the table before the undo
  long removed = 0;          // rows of that day removed first (replace)
  long inserted = 0;         // rows put back
  bool still_there = false;  // the entry's rows were never deleted
};

struct UndoResult {
  UndoOutcome outcome = UndoOutcome::Failed;
  std::string message;  // one plain sentence for the operator
  long long entry = 0;
  long long undo_entry = 0;     // the undo's entry (Restored), or the earlier undo (AlreadyUndone)
  long long replace_entry = 0;  // the entry that journaled the rows removed first
  JournalConnection connection;
  std::vector<UndoTable> tables;
  // Refused because the tables no longer held what the plan found.
  bool changed_since_plan = false;
};

struct UndoOptions {
  // Remove the rows of the released day that are there again (journaled
  // like a release) instead of refusing.
  bool replace = false;
};

// One table of a planned undo.
struct UndoPlanTable {
  std::string table;
  std::string day;
  long long part = 0;  // the entry's part in the journal
  std::string state;   // the part's state when planned
  // The entry's rows, column by column; they go back unless still there.
  platform::db::ExactRows back;
  // The rows of that day in the table when planned: in the way of the rows
  // going back, or the entry's own rows when still there.
  platform::db::ExactRows present;
  bool still_there = false;  // the entry's rows were never deleted
};

// What undoing an entry would do, as found under the release lock: a plain
// value to show and to confirm. `outcome` is Ready when it can be applied,
// NothingToUndo when applying only records that the rows were never deleted,
// or says why there is nothing to apply.
struct UndoPlan {
  UndoOutcome outcome = UndoOutcome::Failed;
  std::string message;  // what the undo would do, or why not, in one plain sentence
  long long entry = 0;
  long long undone_by = 0;  // AlreadyUndone: the earlier undo
  JournalConnection connection;
  // The rows in the way are removed first, recorded as an entry of kind
  // "replace" of their own (which can itself be undone).
  bool replace = false;
  std::vector<UndoPlanTable> tables;
};

// Plans the undo of entry `id` of the release journal (a release, or the
// rows an earlier undo replaced): reads the entry and the rows of its days
// that are in its tables now, and changes nothing. Refuses when a table
// already holds rows of the released day, unless `replace` is asked, and a
// second undo of the same entry. An entry whose rows are still in the tables
// (a release stopped between its journal and its delete) has nothing to
// undo. A release or an undo already running on the program folder is
// waited for.
UndoPlan PlanReleaseUndo(long long id, UndoOptions options = {});

// Applies a plan that PlanReleaseUndo made: re-inserts the entry's rows,
// column by column with their recorded types, into their tables on the
// entry's connection, in one transaction, after removing the rows in the way
// when the plan says so, and records the undo in the journal. Under the
// release lock it first reads the tables again and refuses, changing
// nothing, when they no longer hold what the plan found. A plan that is not
// Ready or NothingToUndo is answered as it stands.
UndoResult ApplyReleaseUndo(const UndoPlan& plan);

// Plans and applies at once, without asking.
UndoResult ReleaseUndo(long long id, UndoOptions options = {});

// The outcome as a code: "restored", "ready", "nothing_to_undo", "refused",
// "already_undone", "not_undoable", "not_found", "failed".
const char* UndoOutcomeName(UndoOutcome outcome);

}  // namespace varnel
