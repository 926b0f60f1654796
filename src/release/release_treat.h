// The float release: today's rows of the float tables are deleted so that the
// day's float can be registered again.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/text/variant.h"

namespace varnel {

// Deletes today's rows of 元金管理テーブル and 自動釣銭機テーブル on the in-store
// server (SvDb set) or the local database (SvDb empty). 0, or -1 after a
// logged failure; a delete that ran stays done.
//
// Before each delete, every column of the rows it will remove is read on the
// same connection, in one transaction with the delete, and recorded in the
// release journal (release_journal.h), on the disk, before the delete is
// sent. When the journal cannot be written the delete is not sent: one line
// is logged and the result is -1.
//
// A release or an undo already running on the program folder is waited for.
platform::Variant CollectMain();

// A table whose rows a run of the release deleted.
struct ReleasedTable {
  std::string table;
  long rows = 0;
};

// What a run of the release did, for a program that reports it.
struct ReleaseReport {
  std::int16_t result = 0;            // CollectMain's: 0, or -1 after a logged failure
  std::string day;                    // the date text of the run's first query
  long long entry = 0;                // its journal entry; 0 when no rows were found to delete
  std::vector<ReleasedTable> tables;  // in the order of the deletes, each committed
};

// CollectMain, with what it did.
ReleaseReport ReleaseToday();

}  // namespace varnel
