// Looking at the journal of the float release: what the command's verbs
// list and show. Nothing here changes the journal or creates it.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "release/release_journal.h"

namespace varnel {

struct JournalListing {
  int result = 0;                     // 0, or -1 when the journal cannot be read
  std::string message;                // why, on -1
  std::vector<JournalEntry> entries;  // oldest first; parts with row counts, without rows
};

// The entries recorded today and on the `days` - 1 days before (every entry
// without `days`; none for `days` below 1). No journal yet: no entries.
JournalListing ReleaseJournalList(std::optional<int> days = std::nullopt);

struct JournalEntryView {
  int result = 0;  // 0, or -1 when there is no such entry or the journal cannot be read
  std::string message;
  JournalEntry entry;  // with every row of every part
};

JournalEntryView ReleaseJournalShow(long long id);

}  // namespace varnel
