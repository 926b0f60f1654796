/*
 * Tests TreatLogSet, which records the current process name for the KaiinNo in the central log
 * catalog's 処理中テーブル and in State().TreatName. SetUp seeds a row for another ID that every test
 * expects untouched. A test must call SqlConnect first, since without a connection the call only
 * logs an error. The first call inserts the row and a later one updates it in place, stamping it
 * with the server's time.
 */
#include "common/db/treat_log_set.h"

#include <gtest/gtest.h>

#include <chrono>

#include "common/central_fixture.h"
#include "common/db/sql_connect.h"
#include "common/state/state.h"
#include "platform/text/clock.h"
#include "platform/text/regional.h"

namespace varnel::testing {
namespace {

using Rows = std::vector<std::vector<std::string>>;

class TreatLogSetTest : public CentralTest {
 protected:
  void SetUp() override {
    CentralTest::SetUp();
    SqliteExec(Catalog(kLogCatalog),
               "create table 処理中テーブル (ID char(10), 名称 nvarchar(50), 開始日時 datetime);"
               "insert into 処理中テーブル values ('0000100002', '他店', '2000/01/01 00:00:00');");
    State().KaiinNo = "0000100001";
  }
  Rows ProcessingRows() {
    return SqliteQuery(Catalog(kLogCatalog),
                       "select ID, 名称, 開始日時 from 処理中テーブル order by rowid");
  }
  // The server time lies within a day of this machine's clock (time zones
  // aside, it is the same machine).
  static void ExpectServerTimeNow(const std::string& text) {
    auto t = platform::ParseDateText(text);
    ASSERT_TRUE(t.has_value()) << text;
    const platform::DateTime now = platform::Now();
    EXPECT_LT(std::chrono::abs(*t - now), std::chrono::hours(24)) << text;
  }
};

TEST_F(TreatLogSetTest, InsertsThenUpdatesTheStoreRowWithServerTime) {
  ASSERT_EQ(SqlConnect(central_, "id", "pw", kLogCatalog), 0);
  EXPECT_EQ(TreatLogSet("受信"), "");
  EXPECT_EQ(State().TreatName, "受信");
  // Backdating the row makes the second call's fresh timestamp observable: if 開始日時 were not
  // updated, ExpectServerTimeNow would see the year 2000.
  SqliteExec(Catalog(kLogCatalog),
             "update 処理中テーブル set 開始日時='2000/01/01 00:00:00' where ID='0000100001'");

  EXPECT_EQ(TreatLogSet("送信"), "");
  EXPECT_EQ(State().TreatName, "送信");
  Rows rows = ProcessingRows();
  // Two rows, not three: the second call replaced the first call's row rather than adding one.
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0], (std::vector<std::string>{"0000100002", "他店", "2000/01/01 00:00:00"}));
  EXPECT_EQ(rows[1][0], "0000100001");
  EXPECT_EQ(rows[1][1], "送信");
  ExpectServerTimeNow(rows[1][2]);
  EXPECT_TRUE(LogLines().empty());
}

TEST_F(TreatLogSetTest, ApostrophesChangeOnlyTheirOwnRow) {
  ASSERT_EQ(SqlConnect(central_, "id", "pw", kLogCatalog), 0);
  State().KaiinNo = "' OR ''='";  // would match every row if it went in unquoted
  TreatLogSet("a'b");
  TreatLogSet("c'd");
  Rows rows = ProcessingRows();
  // Still two rows: both calls matched the same quoted ID, so the second updated the row the first
  // made.
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0], (std::vector<std::string>{"0000100002", "他店", "2000/01/01 00:00:00"}));
  EXPECT_EQ(rows[1][0], "' OR ''='");
  EXPECT_EQ(rows[1][1], "c'd");
  EXPECT_TRUE(LogLines().empty());
}

TEST_F(TreatLogSetTest, ClosedConnectionIsLoggedAndStillReturnsEmptyText) {
  // Without SqlConnect the name is still stored in the state and empty text is returned, with one
  // error log line naming the function.
  EXPECT_EQ(TreatLogSet("受信"), "");
  EXPECT_EQ(State().TreatName, "受信");
  EXPECT_EQ(LogLinesWith("Kelvar(TreatLogSet):").size(), 1u);
}

}  // namespace
}  // namespace varnel::testing
