/*
 * Wraps libsqlite3 for one database file the program keeps. The constructor makes the file private
 * first, then opens it read-write and sets extended codes, a busy wait and durable journal
 * settings. Statements keep a pointer to their SqliteFile and route each failing call through its
 * Fail, which raises with SQLite's message and the path. SqliteTransaction takes the write lock
 * when constructed and rolls back unless Commit ran.
 */
#include "platform/files/sqlite_file.h"

#include <sqlite3.h>

#include <utility>

#include "platform/files/group_share.h"
#include "platform/files/paths.h"
#include "platform/files/private_file.h"
#include "platform/runtime/error.h"

namespace varnel::platform {
namespace {

constexpr const char* kSource = "SQLite";
// Two programs releasing at once wait for each other this long.
constexpr int kBusyMilliseconds = 30000;

}  // namespace

SqliteFile::SqliteFile(std::string_view path) : path_(MapPath(path)) {
  std::string problem;
  // The open below lacks SQLITE_OPEN_CREATE, so the file must exist, with its mode set, before
  // SQLite opens it.
  if (!MakePrivateFile(path_, kGroupAll, &problem)) {
    Raise(kErrPathFileAccess, kSource, "ファイルを開けません: " + problem);
  }
  int rc =
      sqlite3_open_v2(path_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOFOLLOW, nullptr);
  if (rc != SQLITE_OK) {
    // db_ can be set even when the open fails; its message is then the more specific one, and the
    // handle must still be closed.
    std::string message = db_ != nullptr ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
    sqlite3_close(db_);
    db_ = nullptr;
    Raise(kErrPathFileAccess, kSource, message + ": " + path_);
  }
  sqlite3_extended_result_codes(db_, 1);
  sqlite3_busy_timeout(db_, kBusyMilliseconds);
  try {
    // A rollback journal whose commit, the removal of the -journal file, is
    // synced with its folder (EXTRA; FULL leaves the folder unsynced, and a
    // power cut brings the -journal back and rolls the commit back): what
    // is committed survives a cut, before anything acts on it.
    Exec("PRAGMA journal_mode=DELETE; PRAGMA synchronous=EXTRA; PRAGMA foreign_keys=ON;");
  } catch (...) {
    // A throwing constructor never runs the destructor, so the handle is closed here before
    // rethrowing.
    sqlite3_close(db_);
    throw;
  }
}

SqliteFile::~SqliteFile() { sqlite3_close(db_); }

void SqliteFile::Fail(const std::string& doing) const {
  Raise(kErrPathFileAccess, kSource, std::string(sqlite3_errmsg(db_)) + ": " + doing);
}

void SqliteFile::Exec(std::string_view sql) {
  std::string text(sql);
  if (sqlite3_exec(db_, text.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) Fail(path_);
}

SqliteStatement SqliteFile::Prepare(std::string_view sql) {
  sqlite3_stmt* statement = nullptr;
  // Only the first statement of `sql` is compiled; any text after it is ignored.
  if (sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &statement, nullptr) !=
      SQLITE_OK) {
    Fail(path_);
  }
  return SqliteStatement(*this, statement);
}

std::int64_t SqliteFile::LastInsertId() const { return sqlite3_last_insert_rowid(db_); }
long SqliteFile::Changes() const { return sqlite3_changes(db_); }

SqliteStatement::~SqliteStatement() { sqlite3_finalize(statement_); }

// The moved-from statement holds null, and finalizing null does nothing, so only one destructor
// finalizes.
SqliteStatement::SqliteStatement(SqliteStatement&& other) noexcept
    : file_(other.file_), statement_(std::exchange(other.statement_, nullptr)) {}

void SqliteStatement::Check(int rc) const {
  if (rc != SQLITE_OK) file_->Fail(file_->path_);
}

SqliteStatement& SqliteStatement::BindNull(int index) {
  Check(sqlite3_bind_null(statement_, index));
  return *this;
}

SqliteStatement& SqliteStatement::Bind(int index, std::int64_t value) {
  Check(sqlite3_bind_int64(statement_, index, value));
  return *this;
}

SqliteStatement& SqliteStatement::Bind(int index, double value) {
  Check(sqlite3_bind_double(statement_, index, value));
  return *this;
}

SqliteStatement& SqliteStatement::Bind(int index, std::string_view text) {
  // SQLITE_TRANSIENT makes SQLite copy the bytes, so the view may end before Step.
  Check(sqlite3_bind_text64(statement_, index, text.data(), text.size(), SQLITE_TRANSIENT,
                            SQLITE_UTF8));
  return *this;
}

SqliteStatement& SqliteStatement::BindBlob(int index, std::string_view bytes) {
  Check(sqlite3_bind_blob64(statement_, index, bytes.data(), bytes.size(), SQLITE_TRANSIENT));
  return *this;
}

bool SqliteStatement::Step() {
  int rc = sqlite3_step(statement_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  // Fail is [[noreturn]], so every other result code raises.
  file_->Fail(file_->path_);
}

void SqliteStatement::Run() {
  while (Step()) {
  }
}

void SqliteStatement::Reset() {
  // Clearing the bindings sets every parameter back to NULL, so no value from the last run carries
  // into the next.
  sqlite3_reset(statement_);
  sqlite3_clear_bindings(statement_);
}

SqliteType SqliteStatement::Type(int column) const {
  return static_cast<SqliteType>(sqlite3_column_type(statement_, column));
}

std::int64_t SqliteStatement::Int(int column) const {
  return sqlite3_column_int64(statement_, column);
}

double SqliteStatement::Real(int column) const { return sqlite3_column_double(statement_, column); }

std::string SqliteStatement::Text(int column) const {
  const unsigned char* text = sqlite3_column_text(statement_, column);
  int length = sqlite3_column_bytes(statement_, column);
  return text != nullptr
             ? std::string(reinterpret_cast<const char*>(text), static_cast<std::size_t>(length))
             : std::string();
}

std::string SqliteStatement::Blob(int column) const {
  const void* data = sqlite3_column_blob(statement_, column);
  int length = sqlite3_column_bytes(statement_, column);
  return data != nullptr
             ? std::string(static_cast<const char*>(data), static_cast<std::size_t>(length))
             : std::string();
}

SqliteTransaction::SqliteTransaction(SqliteFile& file) : file_(file) {
  // Waits up to the busy timeout for another writer before Exec raises.
  file_.Exec("BEGIN IMMEDIATE");
}

SqliteTransaction::~SqliteTransaction() {
  if (!open_) return;
  // A destructor must not throw, so a failed rollback is swallowed.
  try {
    file_.Exec("ROLLBACK");
  } catch (...) {
  }
}

void SqliteTransaction::Commit() {
  file_.Exec("COMMIT");
  // open_ is cleared only after COMMIT succeeds; if COMMIT raises, the destructor still rolls
  // back.
  open_ = false;
}

}  // namespace varnel::platform
