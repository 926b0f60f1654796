// Stand-ins for the central server and the local database: SQLite files
// reached through the real ODBC drivers. The central server is a data source
// with one file per catalog, as the server holds one database per catalog.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/odbc_fixture.h"
#include "support/temp_dir.h"

namespace varnel::testing {

inline constexpr const char* kNinsyoCatalog = "認証";
inline constexpr const char* kLogCatalog = "ログ";

class CentralTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A data source name not used before in this process: unixODBC caches
  // what it read of odbc.ini, so a name must not be reused across tests.
  static std::string NewSourceName();

  // The file of a catalog of the central data source.
  std::filesystem::path Catalog(const std::string& name) const;
  // A local database file (for CnMdb) and its connection string.
  std::filesystem::path LocalDatabase() const { return dir_ / "local.sqlite"; }
  static std::string LocalConnectionString(const std::filesystem::path& file);
  // Opens CnMdb on LocalDatabase().
  void OpenLocal();

  // Lines of err.log in the program folder, decoded.
  static std::vector<std::string> LogLines();
  // The lines that contain `text`.
  static std::vector<std::string> LogLinesWith(const std::string& text);

  TempDir dir_;
  OdbcIni odbc_;
  std::string central_;  // the central server's address (a data source)
};

}  // namespace varnel::testing
