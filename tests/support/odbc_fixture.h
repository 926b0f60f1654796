// Real databases for tests: SQLite files set up through the sqlite3 C API,
// reached by the code under test through the real ODBC drivers, and an
// odbc.ini of the test's own (through ODBCINI) whose data sources stand for
// the in-store and central SQL servers.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace varnel::testing {

// Runs statements on an SQLite file directly (setup and checks, no ODBC);
// creates the file when missing. Throws std::runtime_error on failure.
void SqliteExec(const std::filesystem::path& file, const std::string& sql);
// Rows of a query, each value as text, NULL as "<NULL>".
std::vector<std::vector<std::string>> SqliteQuery(const std::filesystem::path& file,
                                                  const std::string& sql);

// An odbc.ini of the test's own: ODBCINI points at it while the object lives.
class OdbcIni {
 public:
  OdbcIni();
  ~OdbcIni();
  OdbcIni(const OdbcIni&) = delete;
  OdbcIni& operator=(const OdbcIni&) = delete;

  // A data source of one SQLite file.
  void AddSqliteSource(const std::string& name, const std::filesystem::path& file);
  // A data source whose Database is folder/{catalog}.sqlite: one file per
  // catalog, as a central server holds one database per catalog.
  void AddSqliteCatalogSource(const std::string& name, const std::filesystem::path& folder);
  // A data source of any attributes ("Key=value" lines).
  void AddDataSource(const std::string& name, const std::string& lines);
  // A data source of the FreeTDS driver (for an unreachable server).
  void AddFreeTdsSource(const std::string& name, const std::string& host, int port);

  const std::filesystem::path& path() const { return path_; }

 private:
  void Append(const std::string& text);
  std::filesystem::path path_;
  std::string previous_;
  bool had_previous_ = false;
};

}  // namespace varnel::testing
