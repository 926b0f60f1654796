/*
 * Writes the release journal around the float deletes. OpenReleaseJournal opens and prunes the
 * journal, and NewJournalEntry stamps an entry with its operator, computer, program and time.
 * Inside a ServerTransaction, RecordThenDelete appends the rows to the journal before the delete
 * is sent and rejects a delete whose row count differs from the recorded one. MarkPart records a
 * later state without letting its own failure escape.
 */
#include "release/journaled_delete.h"

#include "common/verup/login_nm.h"
#include "common/verup/pc_name_get.h"
#include "platform/db/odbc_error.h"
#include "platform/files/paths.h"
#include "platform/runtime/error.h"
#include "release/float_statements.h"

namespace varnel {

std::unique_ptr<ReleaseJournal> OpenReleaseJournal() {
  try {
    auto journal = std::make_unique<ReleaseJournal>();
    // Any failure to construct or prune becomes JournalUnwritable, so a caller cannot mistake it
    // for a database error.
    journal->Prune(JournalKeepDays());
    return journal;
  } catch (...) {
    throw JournalUnwritable{platform::CaughtError().Description()};
  }
}

JournalEntry NewJournalEntry(std::string_view kind, JournalConnection connection,
                             long long of_entry) {
  JournalEntry entry;
  entry.kind = std::string(kind);
  entry.time = JournalTime();
  entry.operator_name = LoginNm();
  entry.computer = PcNameGet();
  entry.program = platform::ExeName();
  entry.connection = std::move(connection);
  entry.of_entry = of_entry;
  return entry;
}

ServerTransaction::ServerTransaction(platform::db::Connection& connection)
    : connection_(connection) {
  // If BeginTrans throws, the object never exists and no rollback is tried.
  connection_.BeginTrans();
}

ServerTransaction::~ServerTransaction() {
  if (!open_) return;
  try {
    connection_.RollbackTrans();
  } catch (...) {
  }
}

void ServerTransaction::Commit() {
  // Cleared before CommitTrans, so a commit that throws is not followed by a rollback from the
  // destructor.
  open_ = false;
  connection_.CommitTrans();
}

JournalPart RecordThenDelete(ReleaseJournal& journal, JournalEntry& entry,
                             platform::db::Connection& connection, std::string_view table,
                             const std::string& day, platform::db::ExactRows rows,
                             std::string& sql) {
  JournalPart part;
  part.table = std::string(table);
  part.day = day;
  part.statement = FloatDelete(table, day);
  part.state = std::string(kJournaled);
  part.rows = std::move(rows);
  // Set before the journal write, so the caller has the statement even when Append throws.
  sql = part.statement;
  try {
    journal.Append(entry, part);
  } catch (...) {
    throw JournalUnwritable{platform::CaughtError().Description()};
  }
  try {
    long deleted = connection.ExecuteBound(part.statement);
    // Rows that came in after the select would go unseen: keep them all.
    if (deleted >= 0 && deleted != part.row_count) {
      platform::Raise(platform::db::kErrCommand, platform::db::kOdbcSource,
                      "削除される行が記録した行と一致しないため、削除を取り消しました。");
    }
  } catch (...) {
    // MarkPart swallows its own failure, so the rethrow carries the delete's error, not the
    // journal's.
    MarkPart(journal, part, kFailed);
    throw;
  }
  return part;
}

void MarkPart(ReleaseJournal& journal, const JournalPart& part, std::string_view state) {
  try {
    journal.SetState(part.id, state);
  } catch (...) {
  }
}

}  // namespace varnel
