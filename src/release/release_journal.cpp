/*
 * Keeps the release journal in an SQLite file as four tables, entries, parts, rows and cells, each
 * tied to the one before it by a foreign key. Append and Record insert inside one transaction and
 * work on a copy, so the caller's ids change only after the commit. List and Load share one entry
 * query, which also works out which undo, if any, reversed each entry. Times are fixed-width text,
 * so Prune and List can compare them as strings. Each cell stores its column's name, type and size
 * next to the value, so ReadRows can rebuild the ExactRows that were recorded.
 */
#include "release/release_journal.h"

#include <cstdio>

#include "platform/files/access_problem.h"
#include "platform/files/paths.h"
#include "platform/files/private_profile.h"
#include "platform/text/clock.h"

namespace varnel {
namespace {

using platform::SqliteStatement;
using platform::SqliteTransaction;
using platform::SqliteType;
using platform::db::Bytes;
using platform::db::ColumnInfo;
using platform::db::ExactRows;
using platform::db::ExactValue;

// The fallback JournalKeepDays uses when the ini value is missing or below 1.
constexpr int kDefaultKeepDays = 400;

// Rows and cells go with their entry; an undo outlives the release it undid.
constexpr const char* kSchema = R"(
CREATE TABLE IF NOT EXISTS entries (
  id INTEGER PRIMARY KEY,
  kind TEXT NOT NULL,
  time TEXT NOT NULL,
  operator TEXT NOT NULL,
  computer TEXT NOT NULL,
  program TEXT NOT NULL,
  connection_kind TEXT NOT NULL,
  address TEXT NOT NULL,
  catalog TEXT NOT NULL,
  of_entry INTEGER REFERENCES entries(id) ON DELETE SET NULL
);
CREATE INDEX IF NOT EXISTS entries_time ON entries(time);
CREATE INDEX IF NOT EXISTS entries_of ON entries(of_entry);
CREATE TABLE IF NOT EXISTS parts (
  id INTEGER PRIMARY KEY,
  entry INTEGER NOT NULL REFERENCES entries(id) ON DELETE CASCADE,
  table_name TEXT NOT NULL,
  day TEXT NOT NULL,
  statement TEXT NOT NULL,
  state TEXT NOT NULL
);
CREATE INDEX IF NOT EXISTS parts_entry ON parts(entry);
CREATE TABLE IF NOT EXISTS rows (
  id INTEGER PRIMARY KEY,
  part INTEGER NOT NULL REFERENCES parts(id) ON DELETE CASCADE,
  position INTEGER NOT NULL
);
CREATE INDEX IF NOT EXISTS rows_part ON rows(part);
CREATE TABLE IF NOT EXISTS cells (
  row INTEGER NOT NULL REFERENCES rows(id) ON DELETE CASCADE,
  position INTEGER NOT NULL,
  name TEXT NOT NULL,
  type_name TEXT NOT NULL,
  sql_type INTEGER NOT NULL,
  size INTEGER NOT NULL,
  digits INTEGER NOT NULL,
  value,
  PRIMARY KEY (row, position)
) WITHOUT ROWID;
)";

// Every field has a fixed width and is zero-padded, so month 3 becomes "03". Comparing two of
// these strings character by character therefore gives the same order as comparing the times,
// which the time comparisons in Prune and List rely on.
std::string FormatTime(platform::DateTime t) {
  platform::CivilTime c = platform::Split(t);
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u %02d:%02d:%02d", c.year, c.month, c.day, c.hour,
                c.minute, c.second);
  return text;
}

// Binds a value by its variant alternative: monostate binds NULL, the integer, double and string
// alternatives bind as they are, and Bytes binds as a blob.
void BindValue(SqliteStatement& statement, int index, const ExactValue& value) {
  struct Binder {
    SqliteStatement& s;
    int i;
    void operator()(const std::monostate&) const { s.BindNull(i); }
    void operator()(const std::int64_t& v) const { s.Bind(i, v); }
    void operator()(const double& v) const { s.Bind(i, v); }
    void operator()(const std::string& v) const { s.Bind(i, std::string_view(v)); }
    void operator()(const Bytes& v) const { s.BindBlob(i, v.data); }
  };
  std::visit(Binder{statement, index}, value);
}

// Does the reverse of BindValue for one column. A NULL column breaks out of the switch and comes
// back as monostate.
ExactValue ReadValue(const SqliteStatement& statement, int column) {
  switch (statement.Type(column)) {
    case SqliteType::Integer:
      return statement.Int(column);
    case SqliteType::Real:
      return statement.Real(column);
    case SqliteType::Text:
      return statement.Text(column);
    case SqliteType::Blob:
      return Bytes{statement.Blob(column)};
    case SqliteType::Null:
      break;
  }
  return std::monostate{};
}

// A NULL of_entry is read as 0. The last column is the highest id among 'undo' entries that point
// at this entry, or 0 when there is none, so the newest undo wins. Replace entries are never
// counted here.
constexpr const char* kEntryColumns =
    "SELECT id, kind, time, operator, computer, program, connection_kind, address, catalog,"
    " ifnull(of_entry, 0),"
    " ifnull((SELECT max(u.id) FROM entries u WHERE u.kind = 'undo' AND u.of_entry = e.id), 0)"
    " FROM entries e";

// The column indexes must stay in the order of kEntryColumns.
JournalEntry ReadEntry(const SqliteStatement& s) {
  JournalEntry e;
  e.id = s.Int(0);
  e.kind = s.Text(1);
  e.time = s.Text(2);
  e.operator_name = s.Text(3);
  e.computer = s.Text(4);
  e.program = s.Text(5);
  e.connection = {s.Text(6), s.Text(7), s.Text(8)};
  e.of_entry = s.Int(9);
  e.undone_by = s.Int(10);
  return e;
}

}  // namespace

std::string ReleaseJournalPath() { return platform::ProgramFolder() + "/ReleaseJournal.db"; }

bool ReleaseJournalExists() { return platform::PathThere(ReleaseJournalPath()); }

int JournalKeepDays() {
  int days = platform::GetPrivateProfileInt("Journal", "KeepDays", kDefaultKeepDays,
                                            platform::ProgramFolder() + "/BrontalPro.ini");
  // Zero and negative values fall back to the default, as a missing key does.
  return days < 1 ? kDefaultKeepDays : days;
}

std::string JournalTime() { return FormatTime(platform::Now()); }

// Every statement in the schema uses IF NOT EXISTS, so opening a journal that already exists keeps
// its data.
ReleaseJournal::ReleaseJournal(const std::string& path) : file_(path) { file_.Exec(kSchema); }

void ReleaseJournal::Prune(int keep_days) {
  // Entries whose time text sorts strictly before the cutoff are deleted. The schema's ON DELETE
  // rules then drop their parts, rows and cells, and set of_entry to NULL in any entry that
  // pointed at them.
  std::string cutoff = FormatTime(platform::Now() - std::chrono::days(keep_days));
  SqliteTransaction transaction(file_);
  file_.Prepare("DELETE FROM entries WHERE time < ?").Bind(1, std::string_view(cutoff)).Run();
  transaction.Commit();
}

void ReleaseJournal::InsertEntry(JournalEntry& entry) {
  SqliteStatement s = file_.Prepare(
      "INSERT INTO entries (kind, time, operator, computer, program, connection_kind, address,"
      " catalog, of_entry) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
  s.Bind(1, std::string_view(entry.kind))
      .Bind(2, std::string_view(entry.time))
      .Bind(3, std::string_view(entry.operator_name))
      .Bind(4, std::string_view(entry.computer))
      .Bind(5, std::string_view(entry.program))
      .Bind(6, std::string_view(entry.connection.kind))
      .Bind(7, std::string_view(entry.connection.address))
      .Bind(8, std::string_view(entry.connection.catalog));
  // An of_entry of 0 is stored as NULL so that the foreign key is not given an id that does not
  // exist. kEntryColumns reads NULL back as 0.
  if (entry.of_entry != 0) {
    s.Bind(9, static_cast<std::int64_t>(entry.of_entry));
  } else {
    s.BindNull(9);
  }
  s.Run();
  entry.id = file_.LastInsertId();
}

void ReleaseJournal::InsertPart(long long entry, JournalPart& part) {
  file_
      .Prepare(
          "INSERT INTO parts (entry, table_name, day, statement, state) VALUES (?, ?, ?, ?, ?)")
      .Bind(1, static_cast<std::int64_t>(entry))
      .Bind(2, std::string_view(part.table))
      .Bind(3, std::string_view(part.day))
      .Bind(4, std::string_view(part.statement))
      .Bind(5, std::string_view(part.state))
      .Run();
  part.id = file_.LastInsertId();
  // Counted from the rows in memory, which is the same number ReadParts later gets by counting the
  // stored rows.
  part.row_count = static_cast<long>(part.rows.rows.size());

  // Both statements are prepared once and Reset after each Run so they can be reused for every row
  // and cell. Row and cell positions start at 1.
  SqliteStatement row = file_.Prepare("INSERT INTO rows (part, position) VALUES (?, ?)");
  SqliteStatement cell = file_.Prepare(
      "INSERT INTO cells (row, position, name, type_name, sql_type, size, digits, value)"
      " VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
  const std::vector<ColumnInfo>& columns = part.rows.columns;
  for (std::size_t r = 0; r < part.rows.rows.size(); ++r) {
    row.Bind(1, static_cast<std::int64_t>(part.id)).Bind(2, static_cast<std::int64_t>(r + 1));
    row.Run();
    row.Reset();
    std::int64_t row_id = file_.LastInsertId();
    const std::vector<ExactValue>& values = part.rows.rows[r];
    // Only as many cells are stored as the shorter of the column list and the row, so extra values
    // are dropped.
    for (std::size_t c = 0; c < columns.size() && c < values.size(); ++c) {
      cell.Bind(1, row_id)
          .Bind(2, static_cast<std::int64_t>(c + 1))
          .Bind(3, std::string_view(columns[c].name))
          .Bind(4, std::string_view(columns[c].type_name))
          .Bind(5, static_cast<std::int64_t>(columns[c].sql_type))
          .Bind(6, static_cast<std::int64_t>(columns[c].size))
          .Bind(7, static_cast<std::int64_t>(columns[c].digits));
      BindValue(cell, 8, values[c]);
      cell.Run();
      cell.Reset();
    }
  }
}

// Works on a copy: if an insert throws, the transaction is not committed and the caller's entry
// keeps id 0, so the next call inserts the entry again. An entry that already has an id only gets
// the new part.
void ReleaseJournal::Append(JournalEntry& entry, JournalPart& part) {
  SqliteTransaction transaction(file_);
  JournalEntry added = entry;
  if (added.id == 0) InsertEntry(added);
  InsertPart(added.id, part);
  transaction.Commit();
  entry.id = added.id;
  entry.parts.push_back(part);
}

// The caller's entry, including the ids of its parts, is replaced only once the commit has
// succeeded.
void ReleaseJournal::Record(JournalEntry& entry) {
  SqliteTransaction transaction(file_);
  JournalEntry added = entry;
  InsertEntry(added);
  for (JournalPart& part : added.parts) InsertPart(added.id, part);
  transaction.Commit();
  entry = std::move(added);
}

// Runs outside any transaction. An id that matches no part updates nothing.
void ReleaseJournal::SetState(long long part, std::string_view state) {
  file_.Prepare("UPDATE parts SET state = ? WHERE id = ?")
      .Bind(1, state)
      .Bind(2, static_cast<std::int64_t>(part))
      .Run();
}

// Every time text sorts at or after "", so an empty `since` matches every entry. Parts come
// without their rows, but their row_count is filled in from the stored count.
std::vector<JournalEntry> ReleaseJournal::List(std::string_view since) {
  std::vector<JournalEntry> entries;
  SqliteStatement s = file_.Prepare(std::string(kEntryColumns) + " WHERE time >= ? ORDER BY id");
  s.Bind(1, since);
  while (s.Step()) entries.push_back(ReadEntry(s));
  for (JournalEntry& e : entries) ReadParts(e, false);
  return entries;
}

std::optional<JournalEntry> ReleaseJournal::Load(long long id) {
  SqliteStatement s = file_.Prepare(std::string(kEntryColumns) + " WHERE id = ?");
  s.Bind(1, static_cast<std::int64_t>(id));
  // An id with no entry gives nullopt, not an error.
  if (!s.Step()) return std::nullopt;
  JournalEntry e = ReadEntry(s);
  ReadParts(e, true);
  return e;
}

void ReleaseJournal::ReadParts(JournalEntry& entry, bool with_rows) {
  SqliteStatement s = file_.Prepare(
      "SELECT id, table_name, day, statement, state,"
      " (SELECT count(*) FROM rows r WHERE r.part = p.id)"
      " FROM parts p WHERE entry = ? ORDER BY id");
  s.Bind(1, static_cast<std::int64_t>(entry.id));
  while (s.Step()) {
    JournalPart part;
    part.id = s.Int(0);
    part.table = s.Text(1);
    part.day = s.Text(2);
    part.statement = s.Text(3);
    part.state = s.Text(4);
    part.row_count = static_cast<long>(s.Int(5));
    entry.parts.push_back(std::move(part));
  }
  if (with_rows) {
    for (JournalPart& part : entry.parts) part.rows = ReadRows(part.id);
  }
}

ExactRows ReleaseJournal::ReadRows(long long part) {
  ExactRows result;
  SqliteStatement s = file_.Prepare(
      "SELECT r.id, c.position, c.name, c.type_name, c.sql_type, c.size, c.digits, c.value"
      " FROM rows r JOIN cells c ON c.row = r.id WHERE r.part = ?"
      " ORDER BY r.position, c.position");
  s.Bind(1, static_cast<std::int64_t>(part));
  std::int64_t current = 0;
  while (s.Step()) {
    std::int64_t row = s.Int(0);
    // A new output row starts whenever the row id changes. The empty check also starts the first
    // row, since `current` begins at 0. Because this is an inner join, a row with no cells is not
    // returned, and a part with no rows comes back with no columns.
    if (row != current || result.rows.empty()) {
      current = row;
      result.rows.emplace_back();
    }
    // The first row names the columns; every row of a part has the same.
    if (result.rows.size() == 1) {
      // The columns are read from the first row's cells only. The order of the ColumnInfo fields
      // (name, sql_type, type_name, size, digits) is why the columns are taken as 2, 4, 3, 5, 6.
      result.columns.push_back(ColumnInfo{s.Text(2), static_cast<int>(s.Int(4)), s.Text(3),
                                          static_cast<std::uint64_t>(s.Int(5)),
                                          static_cast<int>(s.Int(6))});
    }
    result.rows.back().push_back(ReadValue(s, 7));
  }
  return result;
}

}  // namespace varnel
