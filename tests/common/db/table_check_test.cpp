/*
 * Checks that TableCheck returns -1 when the table and each listed column exist or the list is
 * "*", and 0 for a missing table, a missing column or a closed connection, never writing a log
 * line.
 */
#include "common/db/table_check.h"

#include <gtest/gtest.h>

#include "common/central_fixture.h"
#include "common/state/state.h"

namespace varnel::testing {
namespace {

class TableCheckTest : public CentralTest {
 protected:
  void SetUp() override {
    CentralTest::SetUp();
    SqliteExec(LocalDatabase(), "create table 顧客マスタ (顧客コード text, 顧客名 text);");
    OpenLocal();
  }
};

TEST_F(TableCheckTest, ProbesTableAndColumns) {
  auto& cn = State().CnMdb;
  EXPECT_EQ(TableCheck(cn, "顧客マスタ", "顧客コード,顧客名"), -1);
  EXPECT_EQ(TableCheck(cn, "顧客マスタ", "*"), -1);
  EXPECT_EQ(TableCheck(cn, "無いテーブル", "*"), 0);
  EXPECT_EQ(TableCheck(cn, "顧客マスタ", "顧客コード,無い列"), 0);
  State().CnMdb.Close();
  EXPECT_EQ(TableCheck(cn, "顧客マスタ", "*"), 0);
  EXPECT_TRUE(LogLines().empty());
}

}  // namespace
}  // namespace varnel::testing
