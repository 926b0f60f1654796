// SQLOLEDB connection strings: through a configured data source (client
// alias) standing in for a server, or through FreeTDS to the address.
#include <gtest/gtest.h>

#include "platform/db/connection.h"
#include "platform/error.h"
#include "support/odbc_fixture.h"
#include "support/temp_dir.h"

namespace varnel::platform::db {
namespace {

using varnel::testing::ClosedLoopbackPort;
using varnel::testing::OdbcIni;
using varnel::testing::SqliteExec;
using varnel::testing::SqliteQuery;
using varnel::testing::TempDir;

// As the central connect procedure writes it.
std::string CentralString(const std::string& address, const std::string& catalog,
                          const std::string& password) {
  return "Provider=SQLOLEDB;Initial Catalog=" + catalog + ";User ID=NinsyoID;Password=" + password +
         ";Network Address=" + address + "; Connect Timeout=600 ; Network Library=dbmssocn;";
}

Error OpenError(Connection& cn, const std::string& text) {
  try {
    cn.Open(text);
  } catch (const Error& e) {
    return e;
  }
  ADD_FAILURE() << "opened: " << text;
  return Error(0, "", "none");
}

TEST(DataSourceTest, CatalogAliasOpensOneFilePerCatalog) {
  TempDir dir;
  SqliteExec(dir / "認証.sqlite",
             "CREATE TABLE ログインテーブル (サーバ名 TEXT, 登録日 DATETIME);"
             "INSERT INTO ログインテーブル VALUES ('central', '2026-12-13 10:00:00'),"
             " ('backup', '2026-12-12 10:00:00');");
  SqliteExec(dir / "バージョンアップ管理.sqlite", "CREATE TABLE バージョン管理テーブル (x TEXT);");
  OdbcIni ini;
  ini.AddSqliteCatalogSource("CENTRAL", dir.path());

  Connection cn;
  cn.Open(CentralString("CENTRAL", "認証", "pw;with{odd}chars"));
  cn.SetCursorLocation(adUseClient);
  cn.SetCommandTimeout(600);
  // The extension is loaded on data-source connections too.
  Recordset rs = cn.Execute(
      "SELECT top 1 サーバ名 from ログインテーブル"
      " where convert(char(10),登録日,111) = '2026/12/13'");
  ASSERT_EQ(rs.RecordCount(), 1);
  EXPECT_EQ(rs("サーバ名").ToText(), "central");
  cn.Close();

  cn.Open(CentralString("CENTRAL", "バージョンアップ管理", ""));
  cn.Execute("insert into バージョン管理テーブル (x) values ('v')");
  EXPECT_EQ(
      SqliteQuery(dir / "バージョンアップ管理.sqlite", "select x from バージョン管理テーブル"),
      (std::vector<std::vector<std::string>>{{"v"}}));

  // A catalog the server lacks is a failed connection, not a new database.
  Connection other;
  Error e = OpenError(other, CentralString("CENTRAL", "無い", "pw"));
  EXPECT_EQ(e.Number(), kEFail);
  EXPECT_NE(e.Description().find("無い.sqlite"), std::string::npos) << e.Description();
  EXPECT_FALSE(std::filesystem::exists(dir / "無い.sqlite"));
}

TEST(DataSourceTest, ANameDefinedAgainIsReadAgain) {
  // Each odbc.ini of a test may reuse a name another one gave a different
  // file: the definition in force is the one read.
  for (int i = 0; i < 2; ++i) {
    TempDir dir;
    SqliteExec(dir / "a.sqlite",
               "CREATE TABLE t (v TEXT); INSERT INTO t VALUES ('" + std::to_string(i) + "');");
    OdbcIni ini;
    ini.AddSqliteSource("REDEFINED", dir / "a.sqlite");
    Connection cn;
    cn.Open("Provider=SQLOLEDB;Network Address=REDEFINED;Initial Catalog=x;");
    EXPECT_EQ(cn.Execute("select v from t")("v").ToText(), std::to_string(i));
  }
}

TEST(DataSourceTest, PlainSqliteSourceOpens) {
  TempDir dir;
  SqliteExec(dir / "store.sqlite", "CREATE TABLE 元金管理テーブル (登録日 TEXT);");
  OdbcIni ini;
  ini.AddSqliteSource("SVDB1", dir / "store.sqlite");
  Connection cn;
  cn.Open(
      "Provider=SQLOLEDB;Network Address=SVDB1;Initial Catalog=borkelSQL;User ID=sa;"
      "Password=x;");
  EXPECT_EQ(cn.Execute("select 登録日 From 元金管理テーブル").RecordCount(), 0);
}

TEST(FreeTdsTest, ClosedPortFailsAtOnceWithEFail) {
  int port = ClosedLoopbackPort();
  OdbcIni ini;
  ini.AddFreeTdsSource("INSTORE", "127.0.0.1", port);
  const std::string secret = "Zq7secretPw";
  // By address (host,port) and by data source; the connect timeout of 600 s
  // never comes into play for a refused connection.
  for (const std::string& address : {"127.0.0.1," + std::to_string(port), std::string("INSTORE")}) {
    SCOPED_TRACE(address);
    Connection cn;
    Error e = OpenError(cn, CentralString(address, "認証", secret));
    EXPECT_EQ(e.Number(), kEFail);
    EXPECT_FALSE(e.Description().empty());
    EXPECT_EQ(e.Description().find(secret), std::string::npos) << e.Description();
    EXPECT_EQ(cn.State(), adStateClosed);
  }
}

}  // namespace
}  // namespace varnel::platform::db
