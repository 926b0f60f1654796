// The central version-management table バージョン管理テーブル in the catalog
// "バージョンアップ管理" of the SQL Server double (an SQLite file), and this
// machine's names by which a PC finds its row, read with the system's tools.
#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace varnel::testing {

inline constexpr char kVersionCatalog[] = "バージョンアップ管理";
inline constexpr char kStore[] = "0000100001";

// `uname -n` and `id -un`.
std::string MachineHostName();
std::string MachineUserName();

// Typed as the central server has it: 店舗コード char(10), names and flags
// varchar, the update times datetime.
void CreateVersionTable(const std::filesystem::path& catalog);

// One row: column names and SQL literals ("'1'", "NULL", "1").
using Columns = std::vector<std::pair<std::string, std::string>>;
void InsertVersionRow(const std::filesystem::path& catalog, const Columns& columns);

// A column of the rows of a store and host name, in row order ("<NULL>" for Null).
std::vector<std::string> VersionColumn(const std::filesystem::path& catalog,
                                       const std::string& column, const std::string& store,
                                       const std::string& host);

}  // namespace varnel::testing
