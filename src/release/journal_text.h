// The journal of the float release as text for the operator: what the
// command's verbs print.
#pragma once

#include <string>
#include <vector>

#include "platform/db/exact_values.h"
#include "release/release_journal.h"

namespace varnel {

// "in-store server ADDRESS (catalog CATALOG)" or "local database FILE".
std::string ConnectionText(const JournalConnection& connection);

// A value as SQL writes it: NULL, 12, 1.5, 'text' (quotes doubled), 0x00FF.
std::string ValueText(const platform::db::ExactValue& value);

// What became of an entry: "undone by entry 9", "undo of entry 7",
// "not confirmed: ...", "nothing deleted", or "" for a release standing.
std::string EntryStatus(const JournalEntry& entry);

// The same as a code for programs: "put_back" (an undo), "undone",
// "not_confirmed", "nothing_deleted", or "deleted" for a release or a
// replace standing.
const char* EntryStatusCode(const JournalEntry& entry);

// Each entry as a block: number, time, kind, operator, computer; the
// connection; the rows per table; the status. "No entries." for none.
std::string JournalListText(const std::vector<JournalEntry>& entries);

// One entry with its statements and every row, column by column.
std::string JournalEntryText(const JournalEntry& entry);

}  // namespace varnel
