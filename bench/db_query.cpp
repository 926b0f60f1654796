// The data layer against its floor, the ODBC driver alone, on the same file:
// a 100,000-row query executed and walked (target: at most 1.2x the driver),
// with the sqlite3 C API for reference; then 10,000 single-row DELETE
// statements. Each measurement runs in a process forked for it; medians of
// rounds that alternate which side goes first, both sides pinned to one
// processor.
// Usage: bench_db_query [rounds] [query]   ("query": the query rounds alone,
// for a profiler)
#include <sql.h>
#include <sqlext.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/db/connection.h"
#include "platform/runtime/error.h"
#include "side_by_side.h"

namespace {

using Clock = std::chrono::steady_clock;
namespace db = varnel::platform::db;

constexpr int kRows = 100000;
constexpr int kDeletes = 10000;
constexpr const char* kQuery = "select id, name, amount, day from items";

void Exec(sqlite3* handle, const char* sql) {
  char* error = nullptr;
  if (sqlite3_exec(handle, sql, nullptr, nullptr, &error) != SQLITE_OK) {
    std::fprintf(stderr, "sqlite: %s\n", error ? error : "?");
    std::exit(1);
  }
}

void Seed(const std::string& file) {
  sqlite3* handle = nullptr;
  sqlite3_open(file.c_str(), &handle);
  Exec(handle,
       "CREATE TABLE items (id INTEGER PRIMARY KEY, name TEXT, amount DOUBLE, day DATETIME);"
       "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100000)"
       " INSERT INTO items SELECT i, '商品' || i, i * 1.25,"
       " '2026-12-13 ' || printf('%02d:%02d:00', i % 24, i % 60) FROM n;");
  sqlite3_close(handle);
}

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// The same work through the C API: every value read into a value of its kind.
double CApiQuery(const std::string& file, long& checksum) {
  auto start = Clock::now();
  sqlite3* handle = nullptr;
  sqlite3_open(file.c_str(), &handle);
  sqlite3_stmt* statement = nullptr;
  sqlite3_prepare_v2(handle, kQuery, -1, &statement, nullptr);
  long rows = 0;
  while (sqlite3_step(statement) == SQLITE_ROW) {
    long id = sqlite3_column_int64(statement, 0);
    std::string name(reinterpret_cast<const char*>(sqlite3_column_text(statement, 1)));
    double amount = sqlite3_column_double(statement, 2);
    std::string day(reinterpret_cast<const char*>(sqlite3_column_text(statement, 3)));
    checksum += id + static_cast<long>(name.size() + day.size()) + static_cast<long>(amount);
    ++rows;
  }
  sqlite3_finalize(statement);
  sqlite3_close(handle);
  if (rows != kRows) std::exit(1);
  return Seconds(Clock::now() - start);
}

// The driver alone: every value fetched as text through the ODBC calls, kept
// nowhere. Shows what the layer adds to what the driver costs. `options` are
// more attributes of the connection string.
double DriverQuery(const std::string& file, long& checksum, const std::string& options = "") {
  auto start = Clock::now();
  SQLHENV env = SQL_NULL_HENV;
  SQLHDBC dbc = SQL_NULL_HDBC;
  SQLHSTMT statement = SQL_NULL_HSTMT;
  SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env);
  SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
  SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
  std::string text = "Driver=SQLite3;Database=" + file + ";" + options;
  if (!SQL_SUCCEEDED(SQLDriverConnect(dbc, nullptr, reinterpret_cast<SQLCHAR*>(text.data()),
                                      SQL_NTS, nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT))) {
    std::exit(1);
  }
  SQLAllocHandle(SQL_HANDLE_STMT, dbc, &statement);
  std::string sql = kQuery;
  SQLExecDirect(statement, reinterpret_cast<SQLCHAR*>(sql.data()), SQL_NTS);
  char buffer[256];
  SQLLEN indicator = 0;
  long rows = 0;
  while (SQL_SUCCEEDED(SQLFetch(statement))) {
    for (SQLUSMALLINT c = 1; c <= 4; ++c) {
      SQLGetData(statement, c, SQL_C_CHAR, buffer, sizeof buffer, &indicator);
      checksum += indicator;
    }
    ++rows;
  }
  SQLFreeHandle(SQL_HANDLE_STMT, statement);
  SQLDisconnect(dbc);
  SQLFreeHandle(SQL_HANDLE_DBC, dbc);
  SQLFreeHandle(SQL_HANDLE_ENV, env);
  if (rows != kRows) std::exit(1);
  return Seconds(Clock::now() - start);
}

double LayerQuery(const std::string& file, long& checksum) {
  auto start = Clock::now();
  db::Connection cn;
  cn.Open("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + file + ";");
  cn.SetCursorLocation(db::adUseClient);
  db::Recordset rs = cn.Execute(kQuery);
  if (rs.RecordCount() != kRows) std::exit(1);
  for (; !rs.Eof(); rs.MoveNext()) {
    long id = rs("id").ToInt32();
    std::string name = rs("name").ToText();
    double amount = rs("amount").ToDouble();
    varnel::platform::DateTime day = rs("day").ToDate();
    checksum += id + static_cast<long>(name.size()) + static_cast<long>(amount) +
                static_cast<long>(day.time_since_epoch().count() % 7);
  }
  return Seconds(Clock::now() - start);
}

// One measurement in a child process of its own: each side starts from the
// same memory, none from the heap the one before it left (the driver alone
// runs markedly faster or slower depending on it).
template <typename F>
double Isolated(F measure) {
  int fds[2];
  if (pipe(fds) != 0) std::exit(1);
  const pid_t pid = fork();
  if (pid < 0) std::exit(1);
  if (pid == 0) {
    close(fds[0]);
    const double seconds = measure();
    const bool written = write(fds[1], &seconds, sizeof seconds) == sizeof seconds;
    _exit(written ? 0 : 1);
  }
  close(fds[1]);
  double seconds = -1;
  const bool got = read(fds[0], &seconds, sizeof seconds) == sizeof seconds;
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (!got || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "a measurement failed\n");
    std::exit(1);
  }
  return seconds;
}

double CApiDeletes(const std::string& file, int first) {
  sqlite3* handle = nullptr;
  sqlite3_open(file.c_str(), &handle);
  auto start = Clock::now();
  for (int i = first; i < first + kDeletes; ++i) {
    std::string sql = "Delete From items where id = " + std::to_string(i);
    Exec(handle, sql.c_str());
  }
  double seconds = Seconds(Clock::now() - start);
  sqlite3_close(handle);
  return seconds;
}

double LayerDeletes(const std::string& file) {
  db::Connection cn;
  cn.Open("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + file + ";");
  auto start = Clock::now();
  for (int i = 1; i <= kDeletes; ++i) {
    cn.Execute("Delete From items where id = " + std::to_string(i));
  }
  return Seconds(Clock::now() - start);
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = 9;
  bool query_only = false;
  for (int i = 1; i < argc; ++i) {
    if (std::string(argv[i]) == "query") {
      query_only = true;
    } else {
      rounds = std::max(1, std::atoi(argv[i]));
    }
  }
  const int cpu = varnel::bench::PinToOneProcessor();
  // In memory when possible: the figures are about the layer, not the disk's
  // flushes after every autocommitted DELETE.
  std::filesystem::path base = std::filesystem::is_directory("/dev/shm")
                                   ? "/dev/shm"
                                   : std::filesystem::temp_directory_path();
  std::string folder = (base / "bench-db-XXXXXX").string();
  if (!mkdtemp(folder.data())) return 1;
  std::string file = folder + "/bench.sqlite";
  try {
    Seed(file);
    long sum = 0;
    // The driver as the data layer sets it up: rows stepped as fetched.
    const std::string stepping = "StepAPI=1;";
    const auto c_api_query = [&] { return CApiQuery(file, sum); };
    const auto driver_query = [&] { return DriverQuery(file, sum); };
    const auto stepping_query = [&] { return DriverQuery(file, sum, stepping); };
    const auto layer_query = [&] { return LayerQuery(file, sum); };
    // A round of each first, untimed: the file in the cache.
    Isolated(c_api_query);
    Isolated(driver_query);
    Isolated(stepping_query);
    Isolated(layer_query);
    std::vector<double> c_api, driver, driver_stepping, layer;
    for (int round = 0; round < rounds; ++round) {
      if (round % 2 == 0) {
        driver.push_back(Isolated(driver_query));
        layer.push_back(Isolated(layer_query));
      } else {
        layer.push_back(Isolated(layer_query));
        driver.push_back(Isolated(driver_query));
      }
      c_api.push_back(Isolated(c_api_query));
      driver_stepping.push_back(Isolated(stepping_query));
    }
    double deletes = query_only ? 0 : LayerDeletes(file);
    double c_deletes = query_only ? 0 : CApiDeletes(file, kDeletes + 1);
    using varnel::bench::Median;
    const double c = Median(c_api), d = Median(driver), ds = Median(driver_stepping),
                 l = Median(layer);
    varnel::bench::PrintPinning(cpu);
    std::printf("query %d rows, median of %d rounds\n", kRows, rounds);
    std::printf("  sqlite3 C API      : %8.1f ms\n", c * 1e3);
    std::printf("  ODBC driver alone  : %8.1f ms  (%.2fx the C API)\n", d * 1e3, d / c);
    std::printf("  ODBC driver, StepAPI: %6.1f ms  (%.2fx the C API)\n", ds * 1e3, ds / c);
    std::printf("  Execute + walk     : %8.1f ms  (%.2fx the C API)\n", l * 1e3, l / c);
    varnel::bench::PrintRatio("data layer / ODBC driver alone", l / d, 1.2);
    std::printf("data layer / ODBC driver alone with StepAPI=1 (the layer's setting): %.2fx\n",
                l / ds);
    if (!query_only) {
      std::printf("%d DELETEs, sqlite3 C API   : %8.1f ms  (%.1f us each)\n", kDeletes,
                  c_deletes * 1e3, c_deletes * 1e6 / kDeletes);
      std::printf("%d DELETEs, Execute         : %8.1f ms  (%.1f us each)\n", kDeletes,
                  deletes * 1e3, deletes * 1e6 / kDeletes);
    }
  } catch (const varnel::platform::Error& e) {
    std::fprintf(stderr, "error %ld: %s\n", e.Number(), e.Description().c_str());
    std::filesystem::remove_all(folder);
    return 1;
  }
  std::filesystem::remove_all(folder);
  return 0;
}
