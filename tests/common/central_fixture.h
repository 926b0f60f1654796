// Stand-ins for the central server and the local database: SQLite files
// reached through the real ODBC drivers. "central" is a data source with one
// file per catalog, as the central server holds one database per catalog.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/odbc_fixture.h"
#include "support/temp_dir.h"

namespace varnel::testing {

inline constexpr const char* kCentral = "central";
inline constexpr const char* kNinsyoCatalog = "認証";
inline constexpr const char* kLogCatalog = "ログ";

class CentralTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The file of a catalog of the "central" data source.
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
};

}  // namespace varnel::testing
