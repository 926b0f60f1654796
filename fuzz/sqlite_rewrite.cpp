// "SELECT top N" rewritten for SQLite: whatever follows the count, the limit
// lands on the statement itself. Checked by SQLite: the first statement of
// the rewritten text, when SQLite can run it, returns at most N rows of a
// table that holds more.
#include <sqlite3.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/db/sqlite_rewrite.h"
#include "platform/runtime/error.h"

namespace {

void Check(bool property) {
  if (!property) std::abort();
}

int steps = 0;  // progress calls of the current input

sqlite3* Database() {
  static sqlite3* db = [] {
    sqlite3* d = nullptr;
    sqlite3_open(":memory:", &d);
    sqlite3_exec(d,
                 "CREATE TABLE t(a, b); INSERT INTO t VALUES (1, 'x'), (2, 'y'), (3, 'z'), "
                 "(4, NULL), (5, ''), (6, 'w'), (7, 'v'), (8, 'u'), (9, 's'), (10, 'r');",
                 nullptr, nullptr, nullptr);
    sqlite3_limit(d, SQLITE_LIMIT_LENGTH, 100000);
    sqlite3_limit(d, SQLITE_LIMIT_SQL_LENGTH, 100000);
    sqlite3_limit(d, SQLITE_LIMIT_ATTACHED, 0);
    // Long-running statements are cut short: they prove nothing either way.
    sqlite3_progress_handler(
        d, 1000, [](void*) { return ++steps > 100 ? 1 : 0; }, nullptr);
    return d;
  }();
  return db;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  int limit = data[0] % 8;
  std::string sql = "select top " + std::to_string(limit) + " " +
                    std::string(reinterpret_cast<const char*>(data + 1), size - 1);
  std::string rewritten;
  try {
    rewritten = varnel::platform::db::RewriteForSqlite(sql);
  } catch (const varnel::platform::Error&) {
    return 0;  // refused clearly
  }
  Check(rewritten != sql);
  sqlite3* db = Database();
  steps = 0;
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(db, rewritten.c_str(), static_cast<int>(rewritten.size()), &statement,
                         nullptr) != SQLITE_OK ||
      !statement || !sqlite3_stmt_readonly(statement)) {
    sqlite3_finalize(statement);
    return 0;
  }
  int rows = 0;
  int rc;
  while ((rc = sqlite3_step(statement)) == SQLITE_ROW && rows <= limit) ++rows;
  if (rc == SQLITE_ROW || rc == SQLITE_DONE) Check(rows <= limit);
  sqlite3_finalize(statement);
  return 0;
}
