// The release journal in the JSON output of the journal verbs.
#pragma once

#include <nlohmann/json.hpp>

#include "release/release_journal.h"

namespace varnel::cli {

// {"kind", "address", "catalog"}.
nlohmann::ordered_json ConnectionJson(const JournalConnection& connection);

// An entry: id, kind, time, operator, computer, program, connection,
// of_entry and undone_by (null when none), status ({"code", "text"}), and per
// table its day, statement, state (a code) and row_count; `with_rows` adds
// the columns and the rows, each an array of values (null, numbers, texts,
// binary as {"hex": ...}).
nlohmann::ordered_json EntryJson(const JournalEntry& entry, bool with_rows);

}  // namespace varnel::cli
