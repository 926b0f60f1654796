// An SQLite database file the program keeps for itself (not a shop database:
// those go through the data-access layer), used through libsqlite3 directly.
// The file is readable by its owner only, or in a folder its group shares by
// the group too (SQLite gives its journal files the same mode), and every
// commit is on the disk, names included, when it returns. Failures raise an
// Error carrying SQLite's message.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace varnel::platform {

class SqliteStatement;

class SqliteFile {
 public:
  // Opens the file at `path` (a local or Windows path), creating it with
  // mode 0600 (0660 in a folder its group shares) when missing and setting
  // that mode when it has another and belongs to this account.
  explicit SqliteFile(std::string_view path);
  ~SqliteFile();
  SqliteFile(const SqliteFile&) = delete;
  SqliteFile& operator=(const SqliteFile&) = delete;

  // Statements without values, one or more.
  void Exec(std::string_view sql);
  SqliteStatement Prepare(std::string_view sql);
  std::int64_t LastInsertId() const;
  // Rows changed by the last statement.
  long Changes() const;

  const std::string& path() const { return path_; }

 private:
  friend class SqliteStatement;
  [[noreturn]] void Fail(const std::string& doing) const;

  std::string path_;
  sqlite3* db_ = nullptr;
};

// Column types as SQLite stores values.
enum class SqliteType { Integer = 1, Real = 2, Text = 3, Blob = 4, Null = 5 };

// A prepared statement; values bind by position from 1, columns read from 0.
class SqliteStatement {
 public:
  ~SqliteStatement();
  SqliteStatement(SqliteStatement&& other) noexcept;
  SqliteStatement& operator=(SqliteStatement&&) = delete;
  SqliteStatement(const SqliteStatement&) = delete;

  SqliteStatement& BindNull(int index);
  SqliteStatement& Bind(int index, std::int64_t value);
  SqliteStatement& Bind(int index, double value);
  SqliteStatement& Bind(int index, std::string_view text);
  SqliteStatement& BindBlob(int index, std::string_view bytes);

  // Runs the statement to its next row: true while a row is there.
  bool Step();
  // Runs a statement that returns no rows.
  void Run();
  // Ready to run again with new values.
  void Reset();

  SqliteType Type(int column) const;
  std::int64_t Int(int column) const;
  double Real(int column) const;
  std::string Text(int column) const;  // Null reads as ""
  std::string Blob(int column) const;

 private:
  friend class SqliteFile;
  SqliteStatement(const SqliteFile& file, sqlite3_stmt* statement)
      : file_(&file), statement_(statement) {}
  void Check(int rc) const;

  const SqliteFile* file_;
  sqlite3_stmt* statement_;
};

// BEGIN IMMEDIATE: the writer's lock is taken at once (another writer waits
// for it). Rolled back when left without Commit.
class SqliteTransaction {
 public:
  explicit SqliteTransaction(SqliteFile& file);
  ~SqliteTransaction();
  SqliteTransaction(const SqliteTransaction&) = delete;
  SqliteTransaction& operator=(const SqliteTransaction&) = delete;
  void Commit();

 private:
  SqliteFile& file_;
  bool open_ = true;
};

}  // namespace varnel::platform
