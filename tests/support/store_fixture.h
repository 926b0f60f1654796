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

// Where the float tables are: the local database (an SQLite file typed
// loosely) or the in-store SQL Server (the SQL Server double's catalog file,
// typed as the shop's server has them).
enum class FloatStore { Local, InStoreServer };

// 元金管理テーブル (registration date as date text, the float) and
// 自動釣銭機テーブル (registration date and time, an amount). On the in-store
// server: 登録日 char(10) and datetime, 元金 money, 金額 int.
void CreateFloatTables(const std::filesystem::path& file, FloatStore store = FloatStore::Local);
// Rows of the day before `day`, `day` and the day after: one float row per
// day, dispenser rows at the DispenserTimes. `which` picks the tables: "both",
// "float" or "dispenser".
void SeedFloatRows(const std::filesystem::path& file, platform::DateTime day,
                   const std::string& which = "both", FloatStore store = FloatStore::Local);
// The times of day of the dispenser rows as they are stored: 00:00:00,
// 12:00:00 and 23:59:59, on the server 23:59:59.997 (the last a datetime holds).
std::vector<std::string> DispenserTimes(FloatStore store = FloatStore::Local);
// Registration dates left in a table, sorted.
std::vector<std::string> RowsLeft(const std::filesystem::path& file, const std::string& table);

}  // namespace varnel::testing
