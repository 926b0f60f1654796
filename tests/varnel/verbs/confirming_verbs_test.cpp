// varnel mask-customers and varnel release: the confirmation, and what the
// pass and the release change.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "platform/text/clock.h"
#include "platform/text/regional.h"
#include "support/customer_master.h"
#include "support/odbc_fixture.h"
#include "support/store_fixture.h"
#include "varnel/varnel_fixture.h"

namespace varnel::testing {
namespace {

// Each test starts with a 顧客マスタ of three customers that all hold the same address and phone
// number, so Addresses can be compared with Masked or Unmasked without caring about row order.
class ConfirmingVerbTest : public VarnelTest {
 protected:
  void SetUp() override {
    // The base SetUp runs first because it provides LocalDatabaseFile; the table is then created
    // before the inserts fill it.
    VarnelTest::SetUp();
    SqliteExec(LocalDatabaseFile(), CustomerMasterTable());
    // Three codes, so the counts the tests expect later are 3: "rows: 3" and "3/3 rows (100%)".
    for (const char* code : {"C1", "C2", "C3"}) {
      SqliteExec(LocalDatabaseFile(),
                 std::string("insert into 顧客マスタ (顧客コード, 氏名, 住所１,") +
                     " 電話番号) values ('" + code + "', '山田', '東京都', '03-1234-5678');");
    }
  }
  // The addresses left in 顧客マスタ.
  std::vector<std::string> Addresses() const {
    std::vector<std::string> addresses;
    // Rows come back in no fixed order, but all three hold one value, so the comparison with
    // Masked or Unmasked does not depend on it.
    for (auto& row : SqliteQuery(LocalDatabaseFile(), "select 住所１ from 顧客マスタ")) {
      addresses.push_back(row[0]);
    }
    return addresses;
  }
  // One entry per seeded customer: masking is expected to overwrite each address with this fixed
  // text, not clear or delete the row.
  std::vector<std::string> Masked() const { return {"XXXXXXXXXX", "XXXXXXXXXX", "XXXXXXXXXX"}; }
  std::vector<std::string> Unmasked() const { return {"東京都", "東京都", "東京都"}; }
};

TEST_F(ConfirmingVerbTest, MaskingNeedsATerminalOrYes) {
  // The "y" arrives on piped standard input, which is no terminal, so it does not count as an
  // answer: exit status 3, the refusal text, and every address left as it was.
  CommandRun refused = Varnel({"mask-customers"}, "y\n");  // an answer without a terminal
  EXPECT_EQ(refused.status, 3);
  EXPECT_EQ(refused.err,
            "varnel mask-customers: refused to run mask-customers: no terminal to confirm on; "
            "give --yes to run it without asking\n");
  EXPECT_EQ(Addresses(), Unmasked());

  // With --yes and no terminal the verb runs unasked; err stays empty because progress lines
  // appear only on a terminal.
  CommandRun yes = Varnel({"mask-customers", "--yes"});
  EXPECT_EQ(yes.status, 0) << yes.err;
  EXPECT_EQ(yes.out, "rows: 3\n");
  EXPECT_EQ(yes.err, "") << "no progress without a terminal";
  EXPECT_EQ(Addresses(), Masked());
  EXPECT_TRUE(Logged().empty());
}

TEST_F(ConfirmingVerbTest, MaskingOnATerminalAsksAndShowsTheRows) {
  // On a terminal the prompt names the shop before "[y/N] "; any answer but yes cancels with the
  // same status 3 as a refusal.
  auto declined = OnTerminal({"mask-customers"});
  ASSERT_TRUE(declined->WaitFor("[y/N] ")) << declined->output();
  EXPECT_NE(declined->output().find("shop 0000100001 テスト店"), std::string::npos);
  declined->Type("n\n");
  EXPECT_EQ(declined->Finish(), 3);
  EXPECT_NE(declined->output().find(
                "varnel mask-customers: cancelled: the answer was not yes; nothing was changed"),
            std::string::npos)
      << declined->output();
  EXPECT_EQ(Addresses(), Unmasked());

  auto accepted = OnTerminal({"mask-customers"});
  ASSERT_TRUE(accepted->WaitFor("[y/N] "));
  accepted->Type("y\n");
  EXPECT_EQ(accepted->Finish(), 0) << accepted->output();
  // The progress line counts done rows over all rows, here 3/3 and 100%.
  EXPECT_NE(accepted->output().find("KokyakuEdit: 3/3 rows (100%)"), std::string::npos)
      << accepted->output();
  EXPECT_EQ(Addresses(), Masked());
}

// The release says what it deleted: its journal entry with the rows per
// table, or that there was nothing of the day.
TEST_F(ConfirmingVerbTest, ReleaseDeletesTodaysRowsAndReportsItsEntry) {
  // No terminal and no --yes: refused with status 3, and the three rows of 元金管理テーブル the store
  // starts with are all still there.
  CommandRun refused = Varnel({"release"});
  EXPECT_EQ(refused.status, 3);
  EXPECT_EQ(RowsLeft(InStore(), "元金管理テーブル").size(), 3u);

  // The expected date is formatted the same way the verb prints it.
  const std::string today = platform::FormatShortDate(platform::Now());
  CommandRun run = Varnel({"release", "--yes"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "shop: 0000100001\ntarget: " + central_->address() + "\ndate: " + today +
                         "\nEntry 1: 元金管理テーブル 1 row, 自動釣銭機テーブル 3 rows deleted\n");
  // One of three float rows deleted leaves 2; three dispenser rows deleted leaves 6, so that table
  // held 9 and only 3 of them were of today.
  EXPECT_EQ(RowsLeft(InStore(), "元金管理テーブル").size(), 2u);
  EXPECT_EQ(RowsLeft(InStore(), "自動釣銭機テーブル").size(), 6u);
  EXPECT_TRUE(Logged().empty());

  // A second run finds nothing of today: the JSON has a null entry and an empty tables array, and
  // the text form says "nothing to release" with the date.
  CommandRun again = Varnel({"release", "--yes", "--json"});
  EXPECT_EQ(again.status, 0) << again.err;
  auto json = nlohmann::json::parse(again.out);
  EXPECT_EQ(json["entry"], nullptr);
  EXPECT_EQ(json["tables"], nlohmann::json::array());
  EXPECT_EQ(Varnel({"release", "--yes"}).out,
            "shop: 0000100001\ntarget: " + central_->address() + "\ndate: " + today +
                "\nnothing to release: no rows of " + today + "\n");

  // Only the float table holds rows of the day: the dispenser table had none
  // to delete.
  SeedFloatRows(InStore(), platform::Now(), "float");
  // Only the float table has a row of today now; the dispenser table is left out of the list, not
  // listed with 0 rows, and the entry number 2 shows that the empty runs wrote no journal entry.
  CommandRun one = Varnel({"release", "--yes", "--json"});
  json = nlohmann::json::parse(one.out);
  EXPECT_EQ(json["entry"], 2);
  EXPECT_EQ(json["tables"], nlohmann::json::parse(R"([{"table": "元金管理テーブル", "rows": 1}])"));

  // After a fresh seed, dropping the dispenser table makes the release fail part way: status 1,
  // err names the in-store server and catalog and carries the err.log lines, while out still
  // reports entry 3 for the float table already released.
  SeedFloatRows(InStore(), platform::Now());
  SqliteExec(InStore(), "drop table 自動釣銭機テーブル;");
  CommandRun failed = Varnel({"release", "--yes"});
  EXPECT_EQ(failed.status, 1);
  EXPECT_TRUE(failed.err.starts_with("varnel release: the release failed (in-store server " +
                                     central_->address() +
                                     ", catalog borkelSQL): see the err.log lines below; the "
                                     "tables listed were released"))
      << failed.err;
  EXPECT_NE(failed.err.find("varnel(CollectMain):"), std::string::npos) << failed.err;
  EXPECT_NE(failed.out.find("Entry 3: 元金管理テーブル"), std::string::npos) << failed.out;
}

// The terminal question names today's date, the shop, and the server address; answering yes
// deletes one of the three float rows, leaving 2.
TEST_F(ConfirmingVerbTest, ReleaseOnATerminalAsksFirst) {
  auto terminal = OnTerminal({"release"});
  ASSERT_TRUE(terminal->WaitFor("[y/N] ")) << terminal->output();
  EXPECT_NE(terminal->output().find(
                "Release the float registration of " + platform::FormatShortDate(platform::Now()) +
                " for shop 0000100001 テスト店 on " + central_->address() + "?"),
            std::string::npos)
      << terminal->output();
  terminal->Type("y\n");
  EXPECT_EQ(terminal->Finish(), 0) << terminal->output();
  EXPECT_EQ(RowsLeft(InStore(), "元金管理テーブル").size(), 2u);
}

}  // namespace
}  // namespace varnel::testing
