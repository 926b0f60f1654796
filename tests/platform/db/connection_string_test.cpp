/*
 * Tests connection-string parsing into attributes, ODBC string building, and the quoting of single
 * values. ConnectionAttributes::Parse is the common check: strings built by OdbcConnectionString
 * and values quoted by ConnectionStringValue are parsed back to show they keep their attributes.
 */
#include "platform/db/connection_string.h"

#include <gtest/gtest.h>

namespace varnel::platform::db {
namespace {

// Keys match regardless of case, and spaces around a value are dropped. A quote or brace opens a
// value in which a doubled closer stands for itself. An unclosed quote stays literal text, pieces
// without '=' are skipped, and a repeated key keeps its last value.
TEST(ConnectionStringTest, ParsesOleDbForms) {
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
  EXPECT_FALSE(ConnectionAttributes::Parse("A=1").Has("B"));
}

TEST(ConnectionStringTest, OdbcValuesCannotAddAttributes) {
  OdbcConnectionString odbc;
  // Values holding ';' or '}' are wrapped in braces with '}' doubled, so the built string parses
  // back into the same three attributes and no DSN.
  odbc.Add("UID", "sa").Add("PWD", "x;DSN=other").Add("Database", "a}b");
  EXPECT_EQ(odbc.str(), "UID=sa;PWD={x;DSN=other};Database={a}}b};");
  ConnectionAttributes back = ConnectionAttributes::Parse(odbc.str());
  EXPECT_EQ(back.Get("PWD"), "x;DSN=other");
  EXPECT_FALSE(back.Has("DSN"));
  EXPECT_EQ(back.Get("Database"), "a}b");
}

// A value is quoted only if it holds ';', has spaces at either end, or begins with a quote or
// brace. Double quotes are used unless the value itself begins with one, and any double quote
// inside is doubled.
TEST(ConnectionStringValueTest, QuotesOnlyWhatWouldChangeTheString) {
  struct Case {
    std::string value, quoted;
  } cases[] = {
      {"5827", "5827"},
      {"", ""},
      {"127.0.0.1,1433", "127.0.0.1,1433"},
      {"認証", "認証"},
      {"it's", "it's"},
      {"ab;cd", "\"ab;cd\""},
      {"x;Initial Catalog=other", "\"x;Initial Catalog=other\""},
      {" padded ", "\" padded \""},
      {"\"quoted\"", "'\"quoted\"'"},
      {"'single'", "\"'single'\""},
      {"both\"'; ", "\"both\"\"'; \""},
      {"{braced}", "\"{braced}\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(ConnectionStringValue(c.value), c.quoted);
    // Each quoted value is placed before another attribute to show it parses back whole without
    // swallowing the next key.
    ConnectionAttributes back = ConnectionAttributes::Parse(
        "Password=" + ConnectionStringValue(c.value) + ";Initial Catalog=borkelSQL;");
    EXPECT_EQ(back.Get("Password"), c.value);
    EXPECT_EQ(back.Get("Initial Catalog"), "borkelSQL");
  }
}

}  // namespace
}  // namespace varnel::platform::db
