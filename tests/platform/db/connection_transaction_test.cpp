// Transactions on the real SQLite3 ODBC driver: what a commit keeps, what a
// rollback or a close with a transaction open gives back, and misplaced calls.
#include <gtest/gtest.h>

#include "platform/db/connection.h"
#include "platform/runtime/error.h"
#include "support/odbc_fixture.h"
#include "support/temp_dir.h"

namespace varnel::platform::db {
namespace {

using varnel::testing::SqliteExec;
using varnel::testing::SqliteQuery;

class TransactionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SqliteExec(file_, "CREATE TABLE t (v TEXT);");
    cn_.Open("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + file_.string() + ";");
  }
  std::string Values() const {
    std::string all;
    for (const auto& row : SqliteQuery(file_, "SELECT v FROM t ORDER BY v")) all += row[0];
    return all;
  }

  varnel::testing::TempDir dir_;
  std::filesystem::path file_ = dir_ / "t.sqlite";
  Connection cn_;
};

TEST_F(TransactionTest, CommitKeepsRollbackGivesBack) {
  EXPECT_EQ(cn_.BeginTrans(), 1);
  cn_.Execute("INSERT INTO t VALUES ('a')");
  cn_.Execute("INSERT INTO t VALUES ('b')");
  cn_.CommitTrans();
  cn_.BeginTrans();
  cn_.Execute("INSERT INTO t VALUES ('c')");
  cn_.RollbackTrans();
  // Automatic commit again after the transaction.
  cn_.Execute("INSERT INTO t VALUES ('d')");
  EXPECT_EQ(Values(), "abd");

  cn_.BeginTrans();
  cn_.Execute("INSERT INTO t VALUES ('e')");
  cn_.Close();
  EXPECT_EQ(Values(), "abd") << "closing rolls the open transaction back";
}

TEST_F(TransactionTest, MisplacedCallsFail) {
  EXPECT_THROW(cn_.CommitTrans(), Error);
  EXPECT_THROW(cn_.RollbackTrans(), Error);
  cn_.BeginTrans();
  EXPECT_THROW(cn_.BeginTrans(), Error) << "no nesting";
  cn_.CommitTrans();
  cn_.Close();
  EXPECT_THROW(cn_.BeginTrans(), Error);
}

}  // namespace
}  // namespace varnel::platform::db
