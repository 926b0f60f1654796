// A shop for tests: the local database (an SQLite file at c:/front/Borkel.mdb
// under the drive root) with its management record and store variables, the
// float tables with rows around a given day.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "platform/text/clock.h"

namespace varnel::testing {

// Where the local database of the current drive root lives.
std::filesystem::path LocalDatabaseFile();

// 管理テーブル (one record for `member`, an SQL literal), 変数テーブル and the
// probe table Borkel2管理. Replaces a file that is there.
void CreateLocalDatabase(const std::filesystem::path& file, const std::string& member = "'12345'");

// 変数テーブル row; `value` is an SQL literal (NULL allowed).
void SetStoreVariable(const std::filesystem::path& file, const std::string& member,
                      const std::string& code, const std::string& value);

// 元金管理テーブル (registration date as date text) and 自動釣銭機テーブル
// (registration date and time).
void CreateFloatTables(const std::filesystem::path& file);
// Rows of the day before `day`, `day` and the day after: one float row per
// day, dispenser rows at 00:00:00, 12:00:00 and 23:59:59. `which` picks the
// tables: "both", "float" or "dispenser".
void SeedFloatRows(const std::filesystem::path& file, platform::DateTime day,
                   const std::string& which = "both");
// Registration dates left in a table, sorted.
std::vector<std::string> RowsLeft(const std::filesystem::path& file, const std::string& table);

}  // namespace varnel::testing
