/*
 * Gives tests SQLite files to set up and inspect through the sqlite3 C API, and a temporary
 * odbc.ini that data sources are added to. Database opens a connection for one call and closes it
 * at scope exit, so SqliteExec and SqliteQuery hold the file only while they run. OdbcIni creates
 * a uniquely named file and points ODBCINI at it; its destructor restores the earlier value, or
 * unsets it, and removes the file. Each Add method appends one bracketed section through Append.
 */
#include "support/odbc_fixture.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sqlite3.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <stdexcept>

namespace varnel::testing {
namespace {

struct Database {
  explicit Database(const std::filesystem::path& file) {
    // Missing parent folders are created; a bare file name has an empty parent and skips this.
    if (!file.parent_path().empty()) std::filesystem::create_directories(file.parent_path());
    if (sqlite3_open(file.c_str(), &db) != SQLITE_OK) {
      // sqlite3_open may leave db null when it cannot allocate; otherwise the handle is still
      // closed on failure.
      std::string message = db ? sqlite3_errmsg(db) : "out of memory";
      sqlite3_close(db);
      throw std::runtime_error("sqlite3_open " + file.string() + ": " + message);
    }
    // Waits up to 10 seconds on a locked file instead of failing at once with SQLITE_BUSY.
    sqlite3_busy_timeout(db, 10000);
  }
  ~Database() { sqlite3_close(db); }
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;
  sqlite3* db = nullptr;
};

std::filesystem::path NewIniPath() {
  const char* base = std::getenv("VARNEL_TEST_BASE");
  // VARNEL_TEST_BASE, when set, chooses the folder for the file.
  std::filesystem::path folder = base ? base : std::filesystem::temp_directory_path();
  std::string pattern = (folder / "odbc-XXXXXX.ini").string();
  // A suffix length of 4 keeps ".ini" after the six X's, giving names like odbc-a1B2c3.ini.
  int fd = mkstemps(pattern.data(), 4);
  if (fd < 0) throw std::runtime_error("mkstemps failed for odbc.ini");
  // Only the name is kept; Append reopens the file each time.
  close(fd);
  return pattern;
}

}  // namespace

void SqliteExec(const std::filesystem::path& file, const std::string& sql) {
  Database d(file);
  char* error = nullptr;
  // sqlite3_exec runs each statement of `sql` in turn and stops at the first failure.
  if (sqlite3_exec(d.db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
    std::string message = error ? error : "unknown error";
    sqlite3_free(error);
    throw std::runtime_error("sqlite3_exec: " + message + " in: " + sql);
  }
}

std::vector<std::vector<std::string>> SqliteQuery(const std::filesystem::path& file,
                                                  const std::string& sql) {
  Database d(file);
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(d.db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
    throw std::runtime_error(std::string("sqlite3_prepare: ") + sqlite3_errmsg(d.db) +
                             " in: " + sql);
  }
  std::vector<std::vector<std::string>> rows;
  int rc;
  while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
    std::vector<std::string> row;
    for (int c = 0; c < sqlite3_column_count(statement); ++c) {
      // Marking NULL as "<NULL>" keeps it apart from an empty string; other types come back as
      // SQLite's text form.
      if (sqlite3_column_type(statement, c) == SQLITE_NULL) {
        row.emplace_back("<NULL>");
      } else {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, c));
        // The length comes from sqlite3_column_bytes, so embedded NUL bytes survive.
        row.emplace_back(text, static_cast<std::size_t>(sqlite3_column_bytes(statement, c)));
      }
    }
    rows.push_back(std::move(row));
  }
  // The message is copied before finalize.
  std::string message = sqlite3_errmsg(d.db);
  sqlite3_finalize(statement);
  // Stepping ended without SQLITE_DONE, so the rows gathered so far are discarded with the error.
  if (rc != SQLITE_DONE) throw std::runtime_error("sqlite3_step: " + message + " in: " + sql);
  return rows;
}

OdbcIni::OdbcIni() : path_(NewIniPath()) {
  // Saved so the destructor can put the earlier value back.
  if (const char* previous = std::getenv("ODBCINI")) {
    previous_ = previous;
    had_previous_ = true;
  }
  setenv("ODBCINI", path_.c_str(), 1);
}

OdbcIni::~OdbcIni() {
  if (had_previous_) {
    setenv("ODBCINI", previous_.c_str(), 1);
  } else {
    unsetenv("ODBCINI");
  }
  std::error_code ec;
  // The error_code overload keeps the destructor from throwing.
  std::filesystem::remove(path_, ec);
}

void OdbcIni::Append(const std::string& text) {
  // Append mode: each call adds to the end of what earlier calls wrote.
  std::ofstream out(path_, std::ios::app);
  out << text;
  if (!out) throw std::runtime_error("cannot write " + path_.string());
}

void OdbcIni::AddSqliteSource(const std::string& name, const std::filesystem::path& file) {
  // Writes, for example, "[Local]\nDriver=SQLite3\nDatabase=/tmp/a.sqlite\n\n"; the blank line
  // separates sections.
  Append("[" + name + "]\nDriver=SQLite3\nDatabase=" + file.string() + "\n\n");
}

void OdbcIni::AddSqliteCatalogSource(const std::string& name, const std::filesystem::path& folder) {
  // "{catalog}" is written as is.
  Append("[" + name + "]\nDriver=SQLite3\nDatabase=" + (folder / "{catalog}.sqlite").string() +
         "\n\n");
}

void OdbcIni::AddDataSource(const std::string& name, const std::string& lines) {
  // Only one newline follows `lines`, so a blank line separates this section only when `lines`
  // itself ends in a newline.
  Append("[" + name + "]\n" + lines + "\n");
}

void OdbcIni::AddFreeTdsSource(const std::string& name, const std::string& host, int port) {
  Append("[" + name + "]\nDriver=FreeTDS\nServer=" + host + "\nPort=" + std::to_string(port) +
         "\n\n");
}

}  // namespace varnel::testing
