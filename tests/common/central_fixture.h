// The central SQL server for tests: the shared SQL Server test double on
// loopback (one SQLite file per catalog), reached through the real FreeTDS
// driver. Any login is accepted. The local database is an SQLite file.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "support/executable_name.h"
#include "support/odbc_fixture.h"
#include "support/tds_server.h"
#include "support/temp_dir.h"

namespace varnel::testing {

inline constexpr const char* kNinsyoCatalog = "認証";
inline constexpr const char* kLogCatalog = "ログ";

class CentralTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The file of a catalog of the central server.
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
  std::unique_ptr<TdsServer> server_;
  std::string central_;  // the central server's address ("127.0.0.1,port")
  ExecutableName exe_name_{"Kelvar"};
};

}  // namespace varnel::testing
