// The data layer over the real SQLite3 ODBC driver on real files.
#include <gtest/gtest.h>

#include "platform/db/connection.h"
#include "platform/files/paths.h"
#include "platform/runtime/error.h"
#include "platform/text/clock.h"
#include "support/odbc_fixture.h"
#include "support/raised_error.h"
#include "support/temp_dir.h"

namespace varnel::platform::db {
namespace {

using varnel::testing::SqliteExec;
using varnel::testing::SqliteQuery;
using Rows = std::vector<std::vector<std::string>>;

// SetUp creates an SQLite file at MapPath of this same Data Source, so opening this Jet string
// reaches that file.
const char* const kJetString =
    "Provider=Microsoft.JET.OLEDB.4.0;Data Source=c:/front/Borkel.mdb;"
    "Persist Security Info=False;Jet OLEDB:Database Password=h2wqpn5m;";

// getdate() reads the system clock, so the comparison does too.
DateTime LocalNow() {
  ResetClock();
  return Now();
}

using varnel::testing::ErrorOf;

class SqliteConnectionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Any file left by an earlier test is removed before the tables are created afresh, so every
    // test starts from the same rows. The dates are stored in '-' form and in '/' form, and one is
    // NULL.
    file_ = MapPath("c:/front/Borkel.mdb");
    std::filesystem::remove(file_);
    SqliteExec(file_,
               "CREATE TABLE 管理テーブル (会員番号 INTEGER, 会員名 TEXT, 新消費税率 SMALLINT,"
               " 新消費税開始日 DATETIME, 端数処理区分 TEXT, 率 DOUBLE);"
               "INSERT INTO 管理テーブル VALUES (1234567, 'テスト店', 10,"
               " '2019-10-01 00:00:00', NULL, 1.5);"
               "CREATE TABLE 変数テーブル (変数番号 TEXT, 変数 TEXT);"
               "INSERT INTO 変数テーブル VALUES ('00004', ''), ('31001', 'tervin'),"
               " ('90014', NULL);"
               "CREATE TABLE 自動釣銭機テーブル (登録日 DATETIME, 金額 INTEGER);"
               "INSERT INTO 自動釣銭機テーブル VALUES ('2026-12-13 08:30:00', 100),"
               " ('2026/12/13 17:00:00', 200), ('2026-12-14 00:00:00', 300), (NULL, 400);");
    cn_.Open(kJetString);
    cn_.SetCursorLocation(adUseClient);
  }

  std::string file_;
  Connection cn_;
};

TEST_F(SqliteConnectionTest, ReadsJapaneseNamesAndKeepsValueKinds) {
  ASSERT_EQ(cn_.State(), adStateOpen);
  Recordset rs = cn_.Execute("select * from 管理テーブル");
  ASSERT_EQ(rs.RecordCount(), 1);
  // The column's integer kind is kept in the Variant.
  EXPECT_EQ(rs("会員番号").type(), Variant::Type::Integer);
  EXPECT_EQ(rs.Fields("会員番号").ToInt32(), 1234567);
  EXPECT_EQ(rs("会員名").ToText(), "テスト店");
  EXPECT_EQ(rs("新消費税率").ToInt16(), 10);
  EXPECT_EQ(rs("新消費税開始日").ToDate(), MakeDateTime(2019, 10, 1));
  EXPECT_TRUE(rs("端数処理区分").IsNull());
  // ToText on NULL raises kErrInvalidUseOfNull instead of returning empty text.
  EXPECT_EQ(ErrorOf([&] { rs("端数処理区分").ToText(); }).Number(), kErrInvalidUseOfNull);
  EXPECT_DOUBLE_EQ(rs("率").ToDouble(), 1.5);
}

TEST_F(SqliteConnectionTest, TellsNullFromEmptyTextAndWalksRows) {
  Recordset rs = cn_.Execute("select 変数番号, 変数 from 変数テーブル order by 変数番号");
  ASSERT_EQ(rs.RecordCount(), 3);
  std::vector<std::string> seen;
  // When the loop ends, Eof is true, so the field read below finds no current row.
  for (; !rs.Eof(); rs.MoveNext()) {
    seen.push_back(rs("変数番号").ToText() + "=" +
                   (rs("変数").IsNull() ? "<NULL>" : std::string("'") + rs("変数").ToText() + "'"));
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"00004=''", "31001='tervin'", "90014=<NULL>"}));
  EXPECT_EQ(ErrorOf([&] { rs("変数").ToInt32(); }).Number(), 3021);  // no current row

  // An empty result has a count of 0 and is at Eof at once.
  Recordset none = cn_.Execute("select * from 変数テーブル where 変数番号 = '99999'");
  EXPECT_EQ(none.RecordCount(), 0);
  EXPECT_TRUE(none.Eof());
}

TEST_F(SqliteConnectionTest, WritesReturnClosedRecordSets) {
  Recordset ins =
      cn_.Execute("insert into 変数テーブル ( 変数番号, 変数 ) VALUES ( '61005', 'it''s' );");
  EXPECT_EQ(ins.State(), adStateClosed);
  EXPECT_EQ(cn_.Execute("update 変数テーブル set 変数 = '1' where 変数番号 = '90014'").State(),
            adStateClosed);
  // A delete matching nothing is no error.
  EXPECT_EQ(cn_.Execute("Delete From 変数テーブル where 変数番号 = 'none'").State(), adStateClosed);
  EXPECT_EQ(cn_.Execute("Delete From 変数テーブル where 変数番号 = '00004'").State(),
            adStateClosed);
  // 00004 is gone, 90014 now holds '1', and 61005 has been added.
  EXPECT_EQ(SqliteQuery(file_, "select 変数番号, 変数 from 変数テーブル order by 1"),
            (Rows{{"31001", "tervin"}, {"61005", "it's"}, {"90014", "1"}}));
}

TEST_F(SqliteConnectionTest, SpeaksTheServerFormsOfTheStatements) {
  Recordset rs = cn_.Execute(
      "select 登録日 From 自動釣銭機テーブル where convert(char(10),登録日,111) = '2026/12/13'");
  // Both stored forms of 2026-12-13 match, while the next day and the NULL do not, which gives 2.
  EXPECT_EQ(rs.RecordCount(), 2);

  rs = cn_.Execute(
      "select convert(char(10),登録日,111) as d, convert(char(7),登録日,111) as m,"
      " convert(varchar(10),登録日,111) as v from 自動釣銭機テーブル order by 金額");
  std::vector<std::string> seen;
  for (; !rs.Eof(); rs.MoveNext()) {
    seen.push_back(rs("d").IsNull()
                       ? "<NULL>"
                       : rs("d").ToText() + "|" + rs("m").ToText() + "|" + rs("v").ToText());
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"2026/12/13|2026/12|2026/12/13",
                                            "2026/12/13|2026/12|2026/12/13",
                                            "2026/12/14|2026/12|2026/12/14", "<NULL>"}));

  rs = cn_.Execute("SELECT top 1 金額 from 自動釣銭機テーブル order by 金額 desc ;");
  ASSERT_EQ(rs.RecordCount(), 1);
  // Descending order puts 400, the row with the NULL date, first.
  EXPECT_EQ(rs("金額").ToInt32(), 400);

  // getdate() is the local date and time, readable as a date.
  DateTime before = LocalNow();
  rs = cn_.Execute("select getdate() as now");
  DateTime now = rs("now").ToDate();
  // The result must fall between 2 seconds before and 5 seconds after the reading taken just
  // before the query.
  EXPECT_LE(before - std::chrono::seconds(2), now);
  EXPECT_LE(now, before + std::chrono::seconds(5));

  cn_.Execute("insert into 自動釣銭機テーブル (登録日, 金額) values (getdate(), 500)");
  // The stored getdate() value compares equal by date with a fresh getdate().
  EXPECT_EQ(cn_.Execute("select 金額 from 自動釣銭機テーブル where"
                        " convert(char(10),登録日,111) = convert(char(10),getdate(),111)"
                        " and 金額 = 500")
                .RecordCount(),
            1);

  Error e = ErrorOf([&] { cn_.Execute("select convert(char(10), 'tomorrow', 111)"); });
  // Text that is no date makes convert raise an error whose message contains "not a date".
  EXPECT_NE(e.Description().find("not a date"), std::string::npos) << e.Description();
}

TEST_F(SqliteConnectionTest, ClosedAndReopenedConnectionsFailAsAdoDoes) {
  Connection fresh;
  EXPECT_EQ(fresh.State(), adStateClosed);
  // Both Execute and Close on a connection that was never opened raise 3704 with the same message.
  for (Error e : {ErrorOf([&] { fresh.Execute("select 1"); }), ErrorOf([&] { fresh.Close(); })}) {
    EXPECT_EQ(e.Number(), 3704);
    EXPECT_EQ(e.Description(), "オブジェクトが閉じている場合は、操作は許可されません。");
  }

  // Opening an already open connection raises 3705 and leaves the connection open.
  EXPECT_EQ(ErrorOf([&] { cn_.Open(kJetString); }).Number(), 3705);
  EXPECT_EQ(cn_.State(), adStateOpen);
  cn_.Close();
  EXPECT_EQ(cn_.State(), adStateClosed);
  EXPECT_EQ(ErrorOf([&] { cn_.Execute("select 1"); }).Number(), 3704);
  // Reopening after Close works.
  cn_.Open(kJetString);
  EXPECT_EQ(cn_.Execute("select 1 as one")("one").ToInt32(), 1);
}

TEST_F(SqliteConnectionTest, StatementErrorsCarryTheDriversMessage) {
  Error e = ErrorOf([&] { cn_.Execute("select * from 無いテーブル"); });
  EXPECT_NE(e.Number(), kEFail);  // not a connection failure: callers would retry
  EXPECT_NE(e.Description().find("no such table"), std::string::npos) << e.Description();
  // The source of the error is filled in.
  EXPECT_FALSE(e.Source().empty());
  // The connection stays usable.
  EXPECT_EQ(cn_.Execute("select * from 管理テーブル").RecordCount(), 1);
}

// Text is refused as an unrecognised format, and a missing path as not found. An empty file opens.
// The password never appears in the description.
TEST(LocalDatabaseFileTest, OpensOnlyDatabaseFilesItKnows) {
  varnel::testing::TempDir dir;
  varnel::testing::WriteFileBytes(dir / "notes.mdb", "just some text, not a database at all");
  varnel::testing::WriteFileBytes(dir / "empty.accdb", "");
  struct Case {
    std::string file;
    bool opens;
    std::string message;
  } cases[] = {
      {(dir / "notes.mdb").string(), false, "データベースの形式を認識できません"},
      {(dir / "missing.mdb").string(), false, "データベース ファイルが見つかりません"},
      {(dir / "empty.accdb").string(), true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    Connection cn;
    std::string text = "Provider=Microsoft.ACE.OLEDB.12.0;Data Source=" + c.file +
                       ";Jet OLEDB:Database Password=s3cr3tpw;";
    if (c.opens) {
      cn.Open(text);
      EXPECT_EQ(cn.State(), adStateOpen);
      continue;
    }
    Error e = ErrorOf([&] { cn.Open(text); });
    EXPECT_EQ(e.Number(), kEFail);
    EXPECT_NE(e.Description().find(c.message), std::string::npos) << e.Description();
    EXPECT_EQ(e.Description().find("s3cr3tpw"), std::string::npos);
    EXPECT_EQ(cn.State(), adStateClosed);
  }
  // Opening never creates a database where none was.
  EXPECT_FALSE(std::filesystem::exists(dir / "missing.mdb"));
}

// No Jet file can be made here; a Jet header is enough for the read-only
// driver to open it, and for the layer to refuse every write.
TEST(LocalDatabaseFileTest, JetFilesOpenReadOnly) {
  varnel::testing::TempDir dir;
  // A 24-byte header followed by 4096 zero bytes.
  varnel::testing::WriteFileBytes(
      dir / "jet.mdb",
      std::string("\0\1\0\0Standard Jet DB\0\1\0\0", 24) + std::string(4096, '\0'));
  Connection cn;
  cn.Open("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + (dir / "jet.mdb").string() + ";");
  // Each kind of write, including one with a leading space and one in another case, is refused
  // with 読み取り専用 in the message.
  for (const char* sql : {"insert into 管理テーブル (a) values ('1')", " UPDATE t set a = 1",
                          "Delete From 元金管理テーブル", "create table t (a int)"}) {
    Error e = ErrorOf([&] { cn.Execute(sql); });
    EXPECT_NE(e.Description().find("読み取り専用"), std::string::npos) << sql;
  }
}

// A shop PC loses power: SQLite files are written with synchronous=EXTRA (3)
// in their rollback-journal mode, unless a data source names its own
// SyncPragma. The driver's setting is read back on the connection.
TEST(LocalDatabaseFileTest, FilesAreSyncedWithTheirFolderUnlessTheDataSourceSaysOtherwise) {
  varnel::testing::TempDir dir;
  const std::string file = (dir / "shop.sqlite").string();
  SqliteExec(file, "CREATE TABLE t (a INTEGER)");
  varnel::testing::OdbcIni ini;
  ini.AddSqliteSource("shop-sv", file);
  // The second source names its own SyncPragma=OFF, which reads back as 0.
  ini.AddDataSource("shop-sv-own", "Driver=SQLite3\nDatabase=" + file + "\nSyncPragma=OFF\n");
  struct Case {
    const char* what;
    std::string text;
    const char* synchronous;
  } cases[] = {
      {"local file", "Provider=Microsoft.ACE.OLEDB.12.0;Data Source=" + file + ";", "3"},
      {"data source", "Provider=SQLOLEDB;Network Address=shop-sv;Initial Catalog=borkelSQL;", "3"},
      {"data source with its own setting",
       "Provider=SQLOLEDB;Network Address=shop-sv-own;Initial Catalog=borkelSQL;", "0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Connection cn;
    cn.Open(c.text);
    // Read back as text: "3" without a setting of its own, "0" with SyncPragma=OFF, and the
    // journal mode "delete" in every case.
    EXPECT_EQ(cn.Execute("PRAGMA synchronous").Fields("synchronous").ToText(), c.synchronous);
    EXPECT_EQ(cn.Execute("PRAGMA journal_mode").Fields("journal_mode").ToText(), "delete");
  }
}

TEST(LocalDatabaseFileTest, UnknownProviderFails) {
  Connection cn;
  Error e = ErrorOf([&] { cn.Open("Provider=Nonsense.1;Data Source=x"); });
  // An unknown provider raises 3706, and the message names that provider.
  EXPECT_EQ(e.Number(), 3706);
  EXPECT_NE(e.Description().find("Nonsense.1"), std::string::npos);
}

}  // namespace
}  // namespace varnel::platform::db
