// Undoing a release from its journal: the rows it deleted go back into their
// tables on the connection they came from, in one transaction.
#pragma once

#include <string>
#include <vector>

#include "release/release_journal.h"

namespace varnel {

enum class UndoOutcome {
  Restored,       // the rows are back (after the rows of that day were removed, when asked)
  Ready,          // check only: the undo can go ahead; nothing was changed
  NothingToUndo,  // the release stopped before its delete: its rows are still there
  Refused,        // rows of the released day are there again; nothing was changed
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
};

struct UndoOptions {
  // Remove the rows of the released day that are there again (journaled
  // like a release) instead of refusing.
  bool replace = false;
  // Make every check, change nothing (for the confirmation).
  bool check_only = false;
};

// Undoes entry `id` of the release journal (a release, or the rows an
// earlier undo replaced): re-inserts its rows, column by column with their
// recorded types, into their tables on the entry's connection, in one
// transaction, and records the undo in the journal. Refuses, changing
// nothing, when a table already holds rows of the released day, unless
// `replace` is asked; refuses a second undo of the same entry. An entry
// whose rows are still in the tables (a release stopped between its journal
// and its delete) has nothing to undo. A release or an undo already running
// on the program folder is waited for.
UndoResult ReleaseUndo(long long id, UndoOptions options = {});

// "restored", "ready", "nothing to undo", "refused", "already undone",
// "not undoable", "not found", "failed".
const char* UndoOutcomeName(UndoOutcome outcome);

}  // namespace varnel
