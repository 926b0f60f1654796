/*
 * Checks that RewriteForSqlite moves a leading TOP n, with or without parentheses, to a LIMIT n at
 * the end of the first statement, ahead of any trailing comment, semicolon or NUL byte, and leaves
 * text without a numeric TOP unchanged. Quoted text, bracketed names and comments are skipped
 * over, so a semicolon or comment marker inside them does not end the statement.
 */
#include "platform/db/sqlite_rewrite.h"

#include <gtest/gtest.h>

#include "platform/runtime/error.h"

namespace varnel::platform::db {
namespace {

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
  // A quote or block comment that never closes is refused with an Error rather than rewritten, and
  // so is a quoted literal holding a NUL byte.
  for (const std::string& bad :
       {std::string("select top 1 * from t where a = 'open"), std::string("select top 1 * /* open"),
        std::string("select top 1 'a\0' from t", 24)}) {
    EXPECT_THROW(RewriteForSqlite(bad), Error) << bad;
  }
}

}  // namespace
}  // namespace varnel::platform::db
