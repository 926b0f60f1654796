// The pure pieces of the binding: connection-string parsing, the SQLite
// rewrite of "top N", database file signatures and password redaction.
#include <gtest/gtest.h>

#include "platform/db/connection_string.h"
#include "platform/db/database_file.h"
#include "platform/db/odbc_error.h"
#include "platform/db/sqlite_rewrite.h"
#include "platform/error.h"
#include "support/temp_dir.h"

namespace varnel::platform::db {
namespace {

// Keys are matched without regard to case, and surrounding spaces are trimmed from keys and
// values, as the lower-case and upper-case lookups against mixed-case keys show.
TEST(ConnectionStringTest, ParsesOleDbForms) {
  // The cases cover keys containing spaces and colons, double-quoted and single-quoted values with
  // the quote doubled inside, a braced value with "}}" for one brace, an unclosed quote kept as
  // literal text, segments without '=' and empty segments that are skipped, and a repeated key
  // where the last value wins.
  struct Case {
    std::string text, key, value;
  } cases[] = {
      {"Provider=SQLOLEDB;Network Address=127.0.0.9,1433; Connect Timeout=600 ;", "connect timeout",
       "600"},
      {"Provider=SQLOLEDB;Network Address=127.0.0.9,1433; Connect Timeout=600 ;", "NETWORK ADDRESS",
       "127.0.0.9,1433"},
      {"Data Source=c:/front/Borkel.mdb;Jet OLEDB:Database Password=h2wqpn5m;",
       "Jet OLEDB:Database Password", "h2wqpn5m"},
      {"Password=\"a;b\"\"c\";User ID=u", "Password", "a;b\"c"},
      {"Password='x''y';User ID=u", "Password", "x'y"},
      {"PWD={p;w}}d};UID=u", "pwd", "p;w}d"},
      {"Password=\"open;User ID=u", "Password", "\"open"},
      {"junk;Key=v;;", "key", "v"},
      {"Key=first;key=second", "KEY", "second"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    ConnectionAttributes a = ConnectionAttributes::Parse(c.text);
    EXPECT_TRUE(a.Has(c.key));
    EXPECT_EQ(a.Get(c.key), c.value);
  }
  // An absent key reports Has as false.
  EXPECT_FALSE(ConnectionAttributes::Parse("A=1").Has("B"));
}

TEST(ConnectionStringTest, OdbcValuesCannotAddAttributes) {
  OdbcConnectionString odbc;
  // Add returns the builder, so calls chain. A value containing ';' or '}' is wrapped in braces
  // with each '}' doubled: "x;DSN=other" becomes {x;DSN=other}, and "a}b" becomes {a}}b}.
  odbc.Add("UID", "sa").Add("PWD", "x;DSN=other").Add("Database", "a}b");
  EXPECT_EQ(odbc.str(), "UID=sa;PWD={x;DSN=other};Database={a}}b};");
  // Parsing the built string gives back the original values and no stray DSN key.
  ConnectionAttributes back = ConnectionAttributes::Parse(odbc.str());
  EXPECT_EQ(back.Get("PWD"), "x;DSN=other");
  EXPECT_FALSE(back.Has("DSN"));
  EXPECT_EQ(back.Get("Database"), "a}b");
}

// "top N", bare or in parentheses, becomes "LIMIT N" placed before a trailing semicolon, a
// trailing comment or the next statement. Quoted text, bracketed names and words that merely start
// with "top" are left alone. In the NUL case, the statement is taken to end at the NUL: the
// 33-byte input becomes 35 bytes with " LIMIT 2" inserted before it.
TEST(SqliteRewriteTest, MovesTopToLimit) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"SELECT top 1 a, b from t", "SELECT a, b from t LIMIT 1"},
      {"  select TOP (25) * from t order by a desc ;",
       "  select * from t order by a desc LIMIT 25 ;"},
      {"select * from t", "select * from t"},
      {"select topping from t", "select topping from t"},
      {"select top x from t", "select top x from t"},
      {"delete from t where a = 'select top 1'", "delete from t where a = 'select top 1'"},
      // Never into a trailing comment, never onto a second statement.
      {"select top 1 * from t -- newest", "select * from t LIMIT 1 -- newest"},
      {"select top 1 * from t /* a; b */", "select * from t LIMIT 1 /* a; b */"},
      {"select top 2 * from t; select * from u", "select * from t LIMIT 2; select * from u"},
      {"select top 2 a from t where b = 'x;--' ;", "select a from t where b = 'x;--' LIMIT 2 ;"},
      {"select top 2 [a;b] from t -- c\n order by 1",
       "select [a;b] from t -- c\n order by 1 LIMIT 2"},
      {std::string("select top 2 * from t orde\0r by a", 33),
       std::string("select * from t orde LIMIT 2\0r by a", 35)},
  };
  for (const Case& c : cases) EXPECT_EQ(RewriteForSqlite(c.in), c.out) << c.in;
  // An unclosed string, an unclosed comment, or a NUL inside a quoted literal each throw Error.
  for (const std::string& bad :
       {std::string("select top 1 * from t where a = 'open"), std::string("select top 1 * /* open"),
        std::string("select top 1 'a\0' from t", 24)}) {
    EXPECT_THROW(RewriteForSqlite(bad), Error) << bad;
  }
}

// The kind comes from the first bytes, not from the extension. An empty file counts as Sqlite,
// while readable text and the bare prefix "SQLite" count as Other. A path that does not exist, or
// that names a folder, is Missing.
TEST(DatabaseFileTest, TellsKindsBySignature) {
  varnel::testing::TempDir dir;
  // Built with an explicit length of 24 so that the embedded NULs are kept.
  std::string jet = std::string("\0\1\0\0Standard Jet DB\0\1\0\0\0", 24);
  std::string ace = std::string("\0\1\0\0Standard ACE DB\0\2\0\0\0", 24);
  struct Case {
    std::string name, bytes;
    DatabaseFileKind kind;
  } cases[] = {
      {"a.sqlite", std::string("SQLite format 3\0rest", 20), DatabaseFileKind::Sqlite},
      {"empty.mdb", "", DatabaseFileKind::Sqlite},
      {"jet.mdb", jet, DatabaseFileKind::Jet},
      {"ace.accdb", ace, DatabaseFileKind::Jet},
      {"text.mdb", "Standard text that is no database", DatabaseFileKind::Other},
      {"short.mdb", "SQLite", DatabaseFileKind::Other},
  };
  for (const Case& c : cases) {
    varnel::testing::WriteFileBytes(dir / c.name, c.bytes);
    EXPECT_EQ(DetectDatabaseFile((dir / c.name).string()), c.kind) << c.name;
  }
  EXPECT_EQ(DetectDatabaseFile((dir / "none.mdb").string()), DatabaseFileKind::Missing);
  EXPECT_EQ(DetectDatabaseFile(dir.str()), DatabaseFileKind::Missing);
}

TEST(RedactTest, HidesEveryOccurrenceOfEverySecret) {
  // Each occurrence of each secret becomes four asterisks whatever its length, and the empty entry
  // in the list changes nothing.
  EXPECT_EQ(Redact("login pw1 failed (pw1) for pw2", {"pw1", "", "pw2"}),
            "login **** failed (****) for ****");
  // With no secrets the text comes back as it was.
  EXPECT_EQ(Redact("nothing", {}), "nothing");
}

}  // namespace
}  // namespace varnel::platform::db
