// A delete of the release with its journal: the rows the delete will remove
// are recorded, on the disk, before the delete is sent; the select that read
// them and the delete run in one transaction, so no row is deleted unseen.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/db/connection.h"
#include "platform/db/exact_values.h"
#include "release/release_journal.h"

namespace varnel {

// The operation lock (common/state/operation_lock.h) that the release and the undo
// share: one of them at a time on a program folder, whichever program runs
// it, so an undo never checks or restores tables a release is changing.
inline constexpr char kReleaseLock[] = "Release";

// The journal could not be opened or written: nothing was deleted.
struct JournalUnwritable {
  std::string reason;
};

// The journal of the program folder, old entries removed (Journal/KeepDays).
// Throws JournalUnwritable.
std::unique_ptr<ReleaseJournal> OpenReleaseJournal();

// A new entry of `kind` by this operator, on this computer, now.
JournalEntry NewJournalEntry(std::string_view kind, JournalConnection connection,
                             long long of_entry = 0);

// A transaction on a connection of the shop, rolled back when left without
// Commit (errors of the rollback are ignored: the server rolls back a
// transaction whose connection is lost).
class ServerTransaction {
 public:
  explicit ServerTransaction(platform::db::Connection& connection);
  ~ServerTransaction();
  ServerTransaction(const ServerTransaction&) = delete;
  ServerTransaction& operator=(const ServerTransaction&) = delete;
  void Commit();

 private:
  platform::db::Connection& connection_;
  bool open_ = true;
};

// Inside a transaction on `connection`: records `rows` (read there with
// FloatRowsQuery of the same table and day) as a part of `entry`, then sends
// the delete and checks that it removed exactly as many rows. `sql` holds the
// statement built last. The part is returned in state "journaled"; when the
// delete fails it is marked "failed". Throws JournalUnwritable before the
// delete is sent, and the data layer's Error for a failed delete.
JournalPart RecordThenDelete(ReleaseJournal& journal, JournalEntry& entry,
                             platform::db::Connection& connection, std::string_view table,
                             const std::string& day, platform::db::ExactRows rows,
                             std::string& sql);

// Marks a part; a failure is ignored (an undo checks the tables anyway).
void MarkPart(ReleaseJournal& journal, const JournalPart& part, std::string_view state);

}  // namespace varnel
