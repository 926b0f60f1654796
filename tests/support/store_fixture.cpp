/*
 * Builds the SQLite tables of the store's local database and two dated tables, then fills and
 * reads them for tests. CreateLocalDatabase makes the file afresh with one row for a member, and
 * SetStoreVariable adds rows to its variable table. CreateFloatTables makes the two dated tables
 * with column types chosen by FloatStore. SeedFloatRows must run after it on the same file, and
 * RowsLeft reads back what remains.
 */
#include "support/store_fixture.h"

#include <cstdio>

#include "platform/files/paths.h"
#include "platform/text/ansi_codepage.h"
#include "support/odbc_fixture.h"
#include "support/temp_dir.h"

namespace varnel::testing {
namespace {

std::string DateText(platform::DateTime t, const char* separator) {
  platform::CivilTime c = platform::Split(t);
  char buf[32];
  // 1 May 2024 with "/" gives "2024/05/01"; zero padding makes text order match date order.
  std::snprintf(buf, sizeof buf, "%04d%s%02u%s%02u", c.year, separator, c.month, separator, c.day);
  return buf;
}

}  // namespace

std::filesystem::path LocalDatabaseFile() { return platform::MapPath("c:/front/Borkel.mdb"); }

void CreateLocalDatabase(const std::filesystem::path& file, const std::string& member) {
  // Removing a missing file is not an error, so the file is always built from empty.
  std::filesystem::remove(file);
  // `member` goes in unquoted, so the caller passes a SQL literal; SetStoreVariable quotes the
  // member itself but inserts `value` raw.
  SqliteExec(file,
             "CREATE TABLE 管理テーブル (会員番号 TEXT, 会員名 TEXT, 処理日 DATETIME, 年度 TEXT,"
             " 新消費税率 INTEGER, 旧消費税率 INTEGER, 新消費税開始日 DATETIME,"
             " 丸め区分 INTEGER, 端数処理区分 TEXT);"
             "CREATE TABLE 変数テーブル (会員番号 TEXT, コード TEXT, 変数 TEXT);"
             "CREATE TABLE Borkel2管理 (会員番号 TEXT);"
             "INSERT INTO 管理テーブル VALUES (" +
                 member + ", 'テスト店', '2024-05-01 00:00:00', '2024', 10, 8," +
                 " '2019-10-01 00:00:00', 1, '2');");
}

void SetStoreVariable(const std::filesystem::path& file, const std::string& member,
                      const std::string& code, const std::string& value) {
  SqliteExec(file,
             "INSERT INTO 変数テーブル VALUES ('" + member + "', '" + code + "', " + value + ");");
}

void CreateFloatTables(const std::filesystem::path& file, FloatStore store) {
  // The in-store server gets char(10), money, datetime and int columns, and any other store gets
  // TEXT, INTEGER and DATETIME.
  if (store == FloatStore::InStoreServer) {
    SqliteExec(file,
               "CREATE TABLE 元金管理テーブル (登録日 char(10), 元金 money);"
               "CREATE TABLE 自動釣銭機テーブル (登録日 datetime, 金額 int);");
    return;
  }
  SqliteExec(file,
             "CREATE TABLE 元金管理テーブル (登録日 TEXT, 元金 INTEGER);"
             "CREATE TABLE 自動釣銭機テーブル (登録日 DATETIME, 金額 INTEGER);");
}

std::vector<std::string> DispenserTimes(FloatStore store) {
  // Only the in-store server's last time of day carries milliseconds.
  return {"00:00:00", "12:00:00", store == FloatStore::InStoreServer ? "23:59:59.997" : "23:59:59"};
}

void SeedFloatRows(const std::filesystem::path& file, platform::DateTime day,
                   const std::string& which, FloatStore store) {
  std::string sql;
  // Rows go on the day before, the day itself and the day after, so RowsLeft shows which days
  // remain.
  for (int offset : {-1, 0, 1}) {
    platform::DateTime d = day + std::chrono::days(offset);
    // "float" fills only the first table, "dispenser" only the second, and any other value fills
    // both.
    if (which != "dispenser") {
      sql += "INSERT INTO 元金管理テーブル VALUES ('" + DateText(d, "/") + "', 50000);";
    }
    if (which != "float") {
      for (const std::string& time : DispenserTimes(store)) {
        sql += "INSERT INTO 自動釣銭機テーブル VALUES ('" + DateText(d, "-") + " " + time +
               "', 1000);";
      }
    }
  }
  // All inserts run in one call: 3 plus 9 rows when both tables are filled.
  SqliteExec(file, sql);
}

std::vector<std::string> RowsLeft(const std::filesystem::path& file, const std::string& table) {
  std::vector<std::string> rows;
  // Both tables name their date column the same, so one query serves either table.
  for (auto& row : SqliteQuery(file, "SELECT 登録日 FROM " + table + " ORDER BY 登録日")) {
    rows.push_back(row[0]);
  }
  return rows;
}

}  // namespace varnel::testing
