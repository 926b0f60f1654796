#include "release/release_undo.h"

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
long Count(const ExactRows& rows) { return static_cast<long>(rows.rows.size()); }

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

bool SameColumnNames(const ExactRows& a, const ExactRows& b) {
  if (a.columns.size() != b.columns.size()) return false;
  for (std::size_t i = 0; i < a.columns.size(); ++i) {
    if (a.columns[i].name != b.columns[i].name) return false;
  }
  return true;
}

// Every row of `some` is in `all`, each matched by a row of its own.
bool Contains(const ExactRows& all, const ExactRows& some) {
  if (!SameColumnNames(all, some)) return false;
  std::vector<bool> used(all.rows.size(), false);
  for (const std::vector<ExactValue>& row : some.rows) {
    bool found = false;
    for (std::size_t i = 0; i < all.rows.size() && !found; ++i) {
      if (!used[i] && all.rows[i] == row) used[i] = found = true;
    }
    if (!found) return false;
  }
  return true;
}

// The same rows, in any order.
bool SameRows(const ExactRows& a, const ExactRows& b) {
  return a.rows.size() == b.rows.size() && Contains(a, b);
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

template <class Answer>
Answer Finish(Answer answer, UndoOutcome outcome, std::string message) {
  answer.outcome = outcome;
  answer.message = std::move(message);
  return answer;
}

template <class Answer>
Answer Failed(Answer answer, const std::string& description, const std::string& sql) {
  LogError("ReleaseUndo", description + sql);
  return Finish(std::move(answer), UndoOutcome::Failed,
                "Undo failed, nothing was changed: " + description);
}

// The counts of a plan per table; rows go back and go first only when it
// is `going_ahead`.
std::vector<UndoTable> Counts(const UndoPlan& plan, bool going_ahead) {
  std::vector<UndoTable> tables;
  for (const UndoPlanTable& p : plan.tables) {
    UndoTable& t = tables.emplace_back();
    t.table = p.table;
    t.day = p.day;
    t.journaled = Count(p.back);
    t.present = Count(p.present);
    t.still_there = p.still_there;
    if (!going_ahead || p.still_there) continue;
    t.inserted = t.journaled;
    if (plan.replace) t.removed = t.present;
  }
  return tables;
}

// A plan's answer as an undo reports it, nothing done.
UndoResult ResultOf(const UndoPlan& plan) {
  UndoResult result;
  result.outcome = plan.outcome;
  result.message = plan.message;
  result.entry = plan.entry;
  result.undo_entry = plan.undone_by;
  result.connection = plan.connection;
  result.tables = Counts(plan, plan.outcome == UndoOutcome::Ready);
  return result;
}

// The release lock, or why it cannot be taken: the undo never runs without
// it.
bool TakeReleaseLock(std::optional<OperationLock>& lock, std::string& why) {
  try {
    lock.emplace(kReleaseLock);
    return true;
  } catch (...) {
    why = platform::CaughtError().Description();
    return false;
  }
}

// The journal's side of a plan: why entry `id` cannot be undone, or Ready
// with the tables whose rows may go back, the tables themselves not read yet.
// `journal` is opened when there is one.
UndoPlan PlanFromJournal(long long id, bool replace, std::unique_ptr<ReleaseJournal>& journal) {
  UndoPlan plan;
  plan.entry = id;
  plan.replace = replace;
  bool journal_there = false;
  try {
    journal_there = ReleaseJournalExists();
  } catch (...) {
    return Failed(std::move(plan), platform::CaughtError().Description(), "");
  }
  if (!journal_there) {
    return Finish(std::move(plan), UndoOutcome::NotFound,
                  "There is no release journal: no release has deleted rows here.");
  }
  std::optional<JournalEntry> entry;
  try {
    journal = std::make_unique<ReleaseJournal>();
    entry = journal->Load(id);
  } catch (...) {
    return Failed(std::move(plan), platform::CaughtError().Description(), "");
  }
  if (!entry) {
    return Finish(std::move(plan), UndoOutcome::NotFound,
                  "No entry " + std::to_string(id) + " in the release journal.");
  }
  plan.connection = entry->connection;
  if (entry->kind == kUndoEntry) {
    return Finish(std::move(plan), UndoOutcome::NotUndoable,
                  "Entry " + std::to_string(id) + " is an undo; it cannot be undone.");
  }
  if (entry->undone_by != 0) {
    plan.undone_by = entry->undone_by;
    return Finish(std::move(plan), UndoOutcome::AlreadyUndone,
                  "Entry " + std::to_string(id) + " was already undone by entry " +
                      std::to_string(entry->undone_by) + ".");
  }
  // The parts whose delete ran or may have run.
  for (JournalPart& part : entry->parts) {
    if (part.state != kDeleted && part.state != kJournaled) continue;
    if (part.rows.rows.empty()) continue;  // the rows were gone before the delete
    if (!IsFloatTable(part.table) || !IsDayText(part.day)) {
      plan.tables.clear();
      return Failed(std::move(plan),
                    "記録された表または日付が不正です: " + part.table + " " + part.day, "");
    }
    UndoPlanTable& t = plan.tables.emplace_back();
    t.table = part.table;
    t.day = part.day;
    t.part = part.id;
    t.state = part.state;
    t.back = std::move(part.rows);
  }
  if (plan.tables.empty()) {
    return Finish(std::move(plan), UndoOutcome::NothingToUndo,
                  "Nothing to undo: entry " + std::to_string(id) + " deleted no rows.");
  }
  plan.outcome = UndoOutcome::Ready;
  return plan;
}

// The tables' side: the rows of each day there now, read on `connection`
// inside the caller's transaction.
void ReadTables(UndoPlan& plan, Connection& connection, std::string& sql) {
  for (UndoPlanTable& t : plan.tables) {
    sql = FloatRowsQuery(t.table, t.day);
    t.present = connection.ExecuteExact(sql);
    // Unconfirmed: the release may have stopped before its delete.
    t.still_there = t.state == kJournaled && Contains(t.present, t.back);
  }
  sql.clear();
}

// What the rows read make of the plan: nothing to undo, refused, or ready.
void Decide(UndoPlan& plan) {
  const std::string id = std::to_string(plan.entry);
  std::string conflicts;
  bool any_back = false;
  for (const UndoPlanTable& t : plan.tables) {
    if (!t.still_there) any_back = true;
    if (t.still_there || t.present.rows.empty()) continue;
    conflicts += (conflicts.empty() ? "" : ", ") + t.table + " already holds " +
                 Rows(Count(t.present)) + " of " + t.day;
  }
  if (!any_back) {
    plan.outcome = UndoOutcome::NothingToUndo;
    plan.message = "Nothing to undo: the rows of entry " + id +
                   " are still in their tables (the release stopped before its delete).";
    return;
  }
  if (!conflicts.empty() && !plan.replace) {
    plan.outcome = UndoOutcome::Refused;
    plan.message = "Refused: " + conflicts +
                   " (the float was registered again); undoing would double it. Nothing was "
                   "changed.";
    return;
  }
  plan.outcome = UndoOutcome::Ready;
  const std::vector<UndoTable> counts = Counts(plan, true);
  plan.message = "Entry " + id + ": " + TablesText(counts, &UndoTable::inserted) + " go back on " +
                 ConnectionText(plan.connection) + ".";
  if (!conflicts.empty()) {
    plan.message += " First the rows there now are removed (journaled): " +
                    TablesText(counts, &UndoTable::removed) + ".";
  }
}

bool SameConnection(const JournalConnection& a, const JournalConnection& b) {
  return a.kind == b.kind && a.address == b.address && a.catalog == b.catalog;
}

// What changed between the plan that was confirmed and the journal and the
// tables now; empty when the same entry's rows go back and the same rows are
// in the way.
std::string ChangesSince(const UndoPlan& confirmed, const UndoPlan& now) {
  bool same_entry = SameConnection(confirmed.connection, now.connection) &&
                    confirmed.tables.size() == now.tables.size();
  for (std::size_t i = 0; same_entry && i < now.tables.size(); ++i) {
    const UndoPlanTable& then = confirmed.tables[i];
    const UndoPlanTable& t = now.tables[i];
    same_entry = then.table == t.table && then.day == t.day && then.part == t.part &&
                 then.state == t.state && SameRows(then.back, t.back);
  }
  if (!same_entry) {
    return "entry " + std::to_string(now.entry) +
           " of the release journal is not as it was when the undo was planned";
  }
  std::string changes;
  for (std::size_t i = 0; i < now.tables.size(); ++i) {
    const UndoPlanTable& then = confirmed.tables[i];
    const UndoPlanTable& t = now.tables[i];
    if (SameRows(then.present, t.present)) continue;
    if (!changes.empty()) changes += ", ";
    if (Count(then.present) != Count(t.present)) {
      changes += t.table + " now holds " + Rows(Count(t.present)) + " of " + t.day + ", not " +
                 std::to_string(Count(then.present)) + " as when the undo was planned";
    } else {
      changes += t.table + " now holds other rows of " + t.day + " than when the undo was planned";
    }
  }
  return changes;
}

UndoResult ChangedSincePlan(const UndoPlan& now, const std::string& changes) {
  UndoResult result = ResultOf(now);
  result.tables = Counts(now, false);
  result.changed_since_plan = true;
  return Finish(std::move(result), UndoOutcome::Refused,
                "Refused: " + changes +
                    ". Nothing was changed. Run the undo again to see what it would do now.");
}

// The undo's own entry: the rows it put back, with the statement.
JournalEntry UndoEntry(const UndoPlan& plan) {
  JournalEntry undo = NewJournalEntry(kUndoEntry, plan.connection, plan.entry);
  for (const UndoPlanTable& t : plan.tables) {
    if (t.still_there) continue;
    JournalPart& done = undo.parts.emplace_back();
    done.table = t.table;
    done.day = t.day;
    done.statement = InsertStatement(t.table, t.back.columns);
    done.state = std::string(kInserted);
    done.rows = t.back;
  }
  return undo;
}

void MarkPlanPart(ReleaseJournal& journal, const UndoPlanTable& t, std::string_view state) {
  JournalPart part;
  part.id = t.part;
  MarkPart(journal, part, state);
}

// Inside the transaction of an apply whose plan still holds: the rows in the
// way go first, journaled in `replaced`, then the entry's rows go back.
void PutBack(const UndoPlan& plan, ReleaseJournal& journal, Connection& connection,
             JournalEntry& replaced, std::vector<JournalPart>& removals, std::string& sql) {
  for (const UndoPlanTable& t : plan.tables) {
    if (t.still_there || !plan.replace || t.present.rows.empty()) continue;
    sql = FloatDelete(t.table, t.day);
    removals.push_back(
        RecordThenDelete(journal, replaced, connection, t.table, t.day, t.present, sql));
  }
  for (const UndoPlanTable& t : plan.tables) {
    if (t.still_there) continue;
    sql = InsertStatement(t.table, t.back.columns);
    for (const std::vector<ExactValue>& row : t.back.rows) {
      connection.ExecuteBound(sql, t.back.columns, row);
    }
  }
}

// The journal after the rows went back: the entry's unconfirmed parts, and
// the undo itself as an entry.
UndoResult RecordUndo(const UndoPlan& plan, ReleaseJournal& journal, UndoResult result) {
  for (const UndoPlanTable& t : plan.tables) {
    if (t.state == kJournaled) MarkPlanPart(journal, t, t.still_there ? kNotDeleted : kDeleted);
  }
  std::string message = "Entry " + std::to_string(plan.entry) +
                        " undone: " + TablesText(result.tables, &UndoTable::inserted) +
                        " put back on " + ConnectionText(plan.connection) + ".";
  if (result.replace_entry != 0) {
    message += " The rows there before were removed first, journaled as entry " +
               std::to_string(result.replace_entry) + ".";
  }
  try {
    JournalEntry undo = UndoEntry(plan);
    journal.Record(undo);
    result.undo_entry = undo.id;
  } catch (...) {
    // The rows are back; a second undo is still refused, as the rows of the
    // day are there.
    std::string why = platform::CaughtError().Description();
    LogError("ReleaseUndo", "取り消しを記録できませんでした(" + why + ")");
    message += " The undo could not be recorded in the journal: " + why;
  }
  return Finish(std::move(result), UndoOutcome::Restored, std::move(message));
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

UndoPlan PlanReleaseUndo(long long id, UndoOptions options) {
  std::optional<OperationLock> lock;
  if (std::string why; !TakeReleaseLock(lock, why)) {
    UndoPlan plan;
    plan.entry = id;
    plan.replace = options.replace;
    return Failed(std::move(plan), why, "");
  }
  std::unique_ptr<ReleaseJournal> journal;
  UndoPlan plan = PlanFromJournal(id, options.replace, journal);
  if (plan.outcome != UndoOutcome::Ready) return plan;
  std::string sql;
  try {
    Connection connection;
    OpenEntryConnection(plan.connection, connection);
    // Read in a transaction that is rolled back: the plan changes nothing.
    ServerTransaction transaction(connection);
    ReadTables(plan, connection, sql);
  } catch (...) {
    return Failed(std::move(plan), platform::CaughtError().Description(), sql);
  }
  Decide(plan);
  return plan;
}

UndoResult ApplyReleaseUndo(const UndoPlan& confirmed) {
  if (confirmed.outcome != UndoOutcome::Ready && confirmed.outcome != UndoOutcome::NothingToUndo) {
    return ResultOf(confirmed);
  }
  std::optional<OperationLock> lock;
  if (std::string why; !TakeReleaseLock(lock, why)) {
    UndoResult answer = ResultOf(confirmed);
    answer.tables = Counts(confirmed, false);
    return Failed(std::move(answer), why, "");
  }
  std::unique_ptr<ReleaseJournal> journal;
  UndoPlan plan = PlanFromJournal(confirmed.entry, confirmed.replace, journal);
  // Undone, pruned or unreadable since: say so as it is now.
  if (plan.outcome != UndoOutcome::Ready) return ResultOf(plan);

  Connection connection;
  std::string sql;
  UndoResult result;
  JournalEntry replaced = NewJournalEntry(kReplaceEntry, plan.connection, plan.entry);
  std::vector<JournalPart> removals;
  bool committing = false;
  // Removals recorded before a failure were rolled back with it; after a
  // failed commit nobody knows, and they stay "journaled".
  auto failed = [&](const std::string& description) {
    if (!committing) {
      for (const JournalPart& removal : removals) MarkPart(*journal, removal, kFailed);
    }
    UndoResult answer = ResultOf(plan);
    answer.tables = Counts(plan, false);
    return Failed(std::move(answer), description, sql);
  };
  try {
    OpenEntryConnection(plan.connection, connection);
    ServerTransaction transaction(connection);
    // Under the lock and in the transaction that changes them: the tables
    // must still hold what the operator was shown.
    ReadTables(plan, connection, sql);
    Decide(plan);
    const std::string changes = ChangesSince(confirmed, plan);
    if (!changes.empty()) return ChangedSincePlan(plan, changes);
    result = ResultOf(plan);
    if (plan.outcome == UndoOutcome::NothingToUndo) {
      for (const UndoPlanTable& t : plan.tables) MarkPlanPart(*journal, t, kNotDeleted);
      return result;
    }
    PutBack(plan, *journal, connection, replaced, removals, sql);
    committing = true;
    transaction.Commit();
    result.replace_entry = replaced.id;
    for (const JournalPart& removal : removals) MarkPart(*journal, removal, kDeleted);
  } catch (const JournalUnwritable& failure) {
    return failed("削除前の記録を書き込めないため、取り消しを中止しました(" + failure.reason + ")");
  } catch (...) {
    return failed(platform::CaughtError().Description());
  }
  return RecordUndo(plan, *journal, std::move(result));
}

UndoResult ReleaseUndo(long long id, UndoOptions options) {
  return ApplyReleaseUndo(PlanReleaseUndo(id, options));
}

}  // namespace varnel
