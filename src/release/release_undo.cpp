#include "release/release_undo.h"

#include <algorithm>
#include <memory>
#include <optional>

#include "access/access_lib.h"
#include "common/db/in_store_connection.h"
#include "common/log/log.h"
#include "common/state/operation_lock.h"
#include "config/endpoints.h"
#include "platform/db/connection.h"
#include "platform/db/provider_binding.h"
#include "platform/runtime/error.h"
#include "release/float_statements.h"
#include "release/journal_text.h"
#include "release/journaled_delete.h"

namespace varnel {
namespace {

using platform::db::ColumnInfo;
using platform::db::Connection;
using platform::db::ExactRows;
using platform::db::ExactValue;

std::string Rows(long n) { return std::to_string(n) + (n == 1 ? " row" : " rows"); }

// The connection the entry's rows came from, opened afresh.
void OpenEntryConnection(const JournalConnection& where, Connection& connection) {
  if (where.kind == kInStoreConnection && where.catalog == kInStoreCatalog) {
    // As the start-up would have set it; the undo needs no start-up.
    platform::db::SetTdsVersion(SqlServerProtocolVersion());
    connection.Open(InStoreConnectionString(where.address));
  } else if (where.kind == kLocalConnection) {
    connection.Open(MdbConnStrGet(where.address));
  } else {
    platform::Raise(platform::kErrInvalidCall, "ReleaseUndo",
                    "記録された接続先が不明です: " + ConnectionText(where));
  }
  connection.SetCursorLocation(platform::db::adUseClient);
}

// Every row recorded is still in the table (each matched once).
bool AllStillThere(const ExactRows& recorded, const ExactRows& now) {
  std::vector<std::string> recorded_names, now_names;
  for (const ColumnInfo& c : recorded.columns) recorded_names.push_back(c.name);
  for (const ColumnInfo& c : now.columns) now_names.push_back(c.name);
  if (recorded_names != now_names) return false;
  std::vector<bool> used(now.rows.size(), false);
  for (const std::vector<ExactValue>& row : recorded.rows) {
    bool found = false;
    for (std::size_t i = 0; i < now.rows.size() && !found; ++i) {
      if (!used[i] && now.rows[i] == row) used[i] = found = true;
    }
    if (!found) return false;
  }
  return true;
}

// Column names as the database gave them, in brackets; a name that would
// end its brackets is refused.
std::string InsertStatement(const std::string& table, const std::vector<ColumnInfo>& columns) {
  std::string names, markers;
  for (const ColumnInfo& c : columns) {
    if (c.name.empty() || c.name.find_first_of("[]") != std::string::npos) {
      platform::Raise(platform::kErrInvalidCall, "ReleaseUndo",
                      "列名を挿入文に使えません: " + c.name);
    }
    if (!names.empty()) {
      names += ", ";
      markers += ", ";
    }
    names += "[" + c.name + "]";
    markers += "?";
  }
  return "INSERT INTO " + table + " (" + names + ") VALUES (" + markers + ")";
}

std::string TablesText(const std::vector<UndoTable>& tables, long UndoTable::*count) {
  std::string text;
  for (const UndoTable& t : tables) {
    if (t.*count == 0) continue;
    if (!text.empty()) text += ", ";
    text += t.table + " " + Rows(t.*count);
  }
  return text;
}

UndoResult Finish(UndoResult result, UndoOutcome outcome, std::string message) {
  result.outcome = outcome;
  result.message = std::move(message);
  return result;
}

}  // namespace

const char* UndoOutcomeName(UndoOutcome outcome) {
  switch (outcome) {
    case UndoOutcome::Restored:
      return "restored";
    case UndoOutcome::Ready:
      return "ready";
    case UndoOutcome::NothingToUndo:
      return "nothing to undo";
    case UndoOutcome::Refused:
      return "refused";
    case UndoOutcome::AlreadyUndone:
      return "already undone";
    case UndoOutcome::NotUndoable:
      return "not undoable";
    case UndoOutcome::NotFound:
      return "not found";
    case UndoOutcome::Failed:
      break;
  }
  return "failed";
}

UndoResult ReleaseUndo(long long id, UndoOptions options) {
  UndoResult result;
  result.entry = id;
  std::string sql;
  auto failed = [&](const std::string& description) {
    LogError("ReleaseUndo", description + sql);
    return Finish(std::move(result), UndoOutcome::Failed,
                  "Undo failed, nothing was changed: " + description);
  };

  std::optional<OperationLock> lock;
  bool journal_there = false;
  try {
    lock.emplace(kReleaseLock);
    journal_there = ReleaseJournalExists();
  } catch (...) {
    return failed(platform::CaughtError().Description());
  }
  if (!journal_there) {
    return Finish(std::move(result), UndoOutcome::NotFound,
                  "There is no release journal: no release has deleted rows here.");
  }
  std::unique_ptr<ReleaseJournal> journal;
  std::optional<JournalEntry> entry;
  try {
    journal = std::make_unique<ReleaseJournal>();
    entry = journal->Load(id);
  } catch (...) {
    return failed(platform::CaughtError().Description());
  }
  if (!entry) {
    return Finish(std::move(result), UndoOutcome::NotFound,
                  "No entry " + std::to_string(id) + " in the release journal.");
  }
  result.connection = entry->connection;
  if (entry->kind == kUndoEntry) {
    return Finish(std::move(result), UndoOutcome::NotUndoable,
                  "Entry " + std::to_string(id) + " is an undo; it cannot be undone.");
  }
  if (entry->undone_by != 0) {
    result.undo_entry = entry->undone_by;
    return Finish(std::move(result), UndoOutcome::AlreadyUndone,
                  "Entry " + std::to_string(id) + " was already undone by entry " +
                      std::to_string(entry->undone_by) + ".");
  }

  // The parts whose delete ran or may have run.
  std::vector<JournalPart*> parts;
  for (JournalPart& part : entry->parts) {
    if (part.state != kDeleted && part.state != kJournaled) continue;
    if (part.rows.rows.empty()) continue;  // the rows were gone before the delete
    if (!IsFloatTable(part.table) || !IsDayText(part.day)) {
      return failed("記録された表または日付が不正です: " + part.table + " " + part.day);
    }
    parts.push_back(&part);
  }
  if (parts.empty()) {
    return Finish(std::move(result), UndoOutcome::NothingToUndo,
                  "Nothing to undo: entry " + std::to_string(id) + " deleted no rows.");
  }

  Connection connection;
  JournalEntry replaced = NewJournalEntry(kReplaceEntry, entry->connection, id);
  std::vector<JournalPart*> restore;
  std::vector<JournalPart> removals;
  bool committing = false;
  // Removals recorded before a failure were rolled back with it; after a
  // failed commit nobody knows, and they stay "journaled".
  auto rolled_back = [&] {
    if (committing) return;
    for (const JournalPart& removal : removals) MarkPart(*journal, removal, kFailed);
  };
  try {
    OpenEntryConnection(entry->connection, connection);
    ServerTransaction transaction(connection);
    std::vector<ExactRows> present;
    for (JournalPart* part : parts) {
      sql = FloatRowsQuery(part->table, part->day);
      present.push_back(connection.ExecuteExact(sql));
      UndoTable& t = result.tables.emplace_back();
      t.table = part->table;
      t.day = part->day;
      t.journaled = static_cast<long>(part->rows.rows.size());
      t.present = static_cast<long>(present.back().rows.size());
      // Unconfirmed: the release may have stopped before its delete.
      t.still_there = part->state == kJournaled && AllStillThere(part->rows, present.back());
      if (!t.still_there) restore.push_back(part);
    }
    std::string conflicts;
    for (const UndoTable& t : result.tables) {
      if (t.still_there || t.present == 0) continue;
      conflicts += (conflicts.empty() ? "" : ", ") + t.table + " already holds " + Rows(t.present) +
                   " of " + t.day;
    }

    if (restore.empty()) {
      if (!options.check_only) {
        for (JournalPart* part : parts) MarkPart(*journal, *part, kNotDeleted);
      }
      return Finish(std::move(result), UndoOutcome::NothingToUndo,
                    "Nothing to undo: the rows of entry " + std::to_string(id) +
                        " are still in their tables (the release stopped before its delete).");
    }
    if (!conflicts.empty() && !options.replace) {
      return Finish(std::move(result), UndoOutcome::Refused,
                    "Refused: " + conflicts +
                        " (the float was registered again); undoing would double it. Nothing "
                        "was changed.");
    }
    for (UndoTable& t : result.tables) {
      if (t.still_there) continue;
      if (options.replace) t.removed = t.present;
      t.inserted = t.journaled;
    }
    if (options.check_only) {
      std::string message = "Entry " + std::to_string(id) + ": " +
                            TablesText(result.tables, &UndoTable::inserted) + " go back on " +
                            ConnectionText(entry->connection) + ".";
      if (!conflicts.empty()) {
        message += " First the rows there now are removed (journaled): " +
                   TablesText(result.tables, &UndoTable::removed) + ".";
      }
      return Finish(std::move(result), UndoOutcome::Ready, std::move(message));
    }

    // The rows of the day that are there again go first, journaled.
    for (std::size_t i = 0; i < parts.size(); ++i) {
      const UndoTable& t = result.tables[i];
      if (t.still_there || t.removed == 0) continue;
      sql = FloatDelete(t.table, t.day);
      removals.push_back(RecordThenDelete(*journal, replaced, connection, t.table, t.day,
                                          std::move(present[i]), sql));
    }
    for (JournalPart* part : restore) {
      sql = InsertStatement(part->table, part->rows.columns);
      for (const std::vector<ExactValue>& row : part->rows.rows) {
        connection.ExecuteBound(sql, part->rows.columns, row);
      }
    }
    committing = true;
    transaction.Commit();
    result.replace_entry = replaced.id;
    for (const JournalPart& removal : removals) MarkPart(*journal, removal, kDeleted);
  } catch (const JournalUnwritable& failure) {
    rolled_back();
    return failed("削除前の記録を書き込めないため、取り消しを中止しました(" + failure.reason + ")");
  } catch (...) {
    rolled_back();
    return failed(platform::CaughtError().Description());
  }

  // The undo's own entry: the rows it put back, with the statement.
  JournalEntry undo = NewJournalEntry(kUndoEntry, entry->connection, id);
  for (JournalPart* part : restore) {
    JournalPart& done = undo.parts.emplace_back();
    done.table = part->table;
    done.day = part->day;
    done.statement = InsertStatement(part->table, part->rows.columns);
    done.state = std::string(kInserted);
    done.rows = part->rows;
  }
  for (JournalPart* part : parts) {
    if (part->state == kJournaled) {
      MarkPart(*journal, *part,
               std::find(restore.begin(), restore.end(), part) != restore.end() ? kDeleted
                                                                                : kNotDeleted);
    }
  }
  std::string message = "Entry " + std::to_string(id) +
                        " undone: " + TablesText(result.tables, &UndoTable::inserted) +
                        " put back on " + ConnectionText(entry->connection) + ".";
  if (result.replace_entry != 0) {
    message += " The rows there before were removed first, journaled as entry " +
               std::to_string(result.replace_entry) + ".";
  }
  try {
    journal->Record(undo);
    result.undo_entry = undo.id;
  } catch (...) {
    // The rows are back; a second undo is still refused, as the rows of the
    // day are there.
    std::string why = platform::CaughtError().Description();
    sql.clear();
    LogError("ReleaseUndo", "取り消しを記録できませんでした(" + why + ")");
    message += " The undo could not be recorded in the journal: " + why;
  }
  return Finish(std::move(result), UndoOutcome::Restored, std::move(message));
}

}  // namespace varnel
