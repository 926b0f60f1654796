/*
 * Tests HaitaGet and HaitaSet, which read and write the status of one named process in the local
 * 排他テーブル through CnMdb. SetUp seeds two rows, one with a Null status, before opening the
 * connection, and LockRows reads the table back in insertion order. The cases cover a first insert
 * followed by updates, Null read as "0", a name holding apostrophes, and a closed connection,
 * where each call writes one err.log line.
 */
#include "common/db/haita.h"

#include <gtest/gtest.h>

#include "common/central_fixture.h"
#include "common/state/state.h"

namespace varnel::testing {
namespace {

using Rows = std::vector<std::vector<std::string>>;

class HaitaTest : public CentralTest {
 protected:
  void SetUp() override {
    CentralTest::SetUp();
    SqliteExec(LocalDatabase(),
               "create table 排他テーブル (処理名 text, 状況区分 text);"
               "insert into 排他テーブル values ('他処理', '5'), ('空', NULL);");
    OpenLocal();
  }
  Rows LockRows() {
    return SqliteQuery(LocalDatabase(), "select 処理名, 状況区分 from 排他テーブル order by rowid");
  }
};

TEST_F(HaitaTest, FirstSetInsertsThenUpdatesOnlyTheStatus) {
  EXPECT_EQ(HaitaGet("集計"), "0");
  HaitaSet("集計", "1");
  EXPECT_EQ(HaitaGet("集計"), "1");
  HaitaSet("集計", "2");
  EXPECT_EQ(HaitaGet("集計"), "2");
  // The new row is appended once and then updated in place, and the two seeded rows stay
  // unchanged; the query shows Null as "<NULL>".
  EXPECT_EQ(LockRows(), (Rows{{"他処理", "5"}, {"空", "<NULL>"}, {"集計", "2"}}));
  EXPECT_TRUE(LogLines().empty());
}

TEST_F(HaitaTest, NullStatusReadsAsZero) {
  EXPECT_EQ(HaitaGet("空"), "0");
  EXPECT_EQ(HaitaGet("他処理"), "5");
}

TEST_F(HaitaTest, ApostropheInNameChangesOnlyItsOwnRow) {
  const std::string hostile = "x' OR '1'='1";
  EXPECT_EQ(HaitaGet(hostile), "0");
  HaitaSet(hostile, "9");
  HaitaSet(hostile, "8");
  EXPECT_EQ(HaitaGet(hostile), "8");
  EXPECT_EQ(LockRows(), (Rows{{"他処理", "5"}, {"空", "<NULL>"}, {hostile, "8"}}));
  EXPECT_TRUE(LogLines().empty());
}

TEST_F(HaitaTest, ClosedConnectionIsLogged) {
  State().CnMdb.Close();
  EXPECT_EQ(HaitaGet("集計"), "0");
  HaitaSet("集計", "1");
  EXPECT_EQ(LogLinesWith("Kelvar(HaitaGet):").size(), 1u);
  EXPECT_EQ(LogLinesWith("Kelvar(HaitaSet):").size(), 1u);
}

}  // namespace
}  // namespace varnel::testing
