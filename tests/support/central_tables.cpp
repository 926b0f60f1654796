/*
 * Creates empty central tables in a catalog of the SQL Server double, each function passing its
 * create statements to SqliteExec as one SQL text.
 */
#include "support/central_tables.h"

#include "support/odbc_fixture.h"

namespace varnel::testing {

void CreateNinsyoTables(const std::filesystem::path& catalog) {
  // The three statements share one string, separated by semicolons, so one SqliteExec call gives
  // the catalog all of the login's tables.
  SqliteExec(
      catalog,
      "create table T_DB管理 (店舗コード char(10), サーバID int, DB名 nvarchar(50),"
      " ID varchar(30), PASSWORD varchar(50));"
      "create table T_サーバ管理 (サーバID int, サーバ名 varchar(30));"
      "create table T_ポート管理 (FTPPORT int, FTPID varchar(30), FTPPASSWORD varchar(50));");
}

void CreateLogTable(const std::filesystem::path& catalog) {
  // nvarchar(max) is declared nvarchar(-1) in a catalog made beside the double.
  SqliteExec(catalog,
             "create table ログテーブル (TEN_CODE char(6), TEN_NAME nvarchar(40),"
             " LOG_TIME datetime, LOG_MES nvarchar(-1));");
}

}  // namespace varnel::testing
