// varnel mask-customers and varnel release: the confirmation, and what the
// pass and the release change.
#include <gtest/gtest.h>

#include "support/customer_master.h"
#include "support/odbc_fixture.h"
#include "support/store_fixture.h"
#include "varnel/varnel_fixture.h"

namespace varnel::testing {
namespace {

class ConfirmingVerbTest : public VarnelTest {
 protected:
  void SetUp() override {
    VarnelTest::SetUp();
    SqliteExec(LocalDatabaseFile(), CustomerMasterTable());
    for (const char* code : {"C1", "C2", "C3"}) {
      SqliteExec(LocalDatabaseFile(),
                 std::string("insert into 顧客マスタ (顧客コード, 氏名, 住所１,") +
                     " 電話番号) values ('" + code + "', '山田', '東京都', '03-1234-5678');");
    }
  }
  // The addresses left in 顧客マスタ.
  std::vector<std::string> Addresses() const {
    std::vector<std::string> addresses;
    for (auto& row : SqliteQuery(LocalDatabaseFile(), "select 住所１ from 顧客マスタ")) {
      addresses.push_back(row[0]);
    }
    return addresses;
  }
  std::vector<std::string> Masked() const { return {"XXXXXXXXXX", "XXXXXXXXXX", "XXXXXXXXXX"}; }
  std::vector<std::string> Unmasked() const { return {"東京都", "東京都", "東京都"}; }
};

TEST_F(ConfirmingVerbTest, MaskingNeedsATerminalOrYes) {
  CommandRun refused = Varnel({"mask-customers"}, "y\n");  // an answer without a terminal
  EXPECT_EQ(refused.status, 2);
  EXPECT_NE(refused.err.find("give --yes"), std::string::npos) << refused.err;
  EXPECT_EQ(Addresses(), Unmasked());

  CommandRun yes = Varnel({"mask-customers", "--yes"});
  EXPECT_EQ(yes.status, 0) << yes.err;
  EXPECT_EQ(yes.out, "rows: 3\n");
  EXPECT_EQ(yes.err, "") << "no progress without a terminal";
  EXPECT_EQ(Addresses(), Masked());
  EXPECT_TRUE(Logged().empty());
}

TEST_F(ConfirmingVerbTest, MaskingOnATerminalAsksAndShowsTheRows) {
  auto declined = OnTerminal({"mask-customers"});
  ASSERT_TRUE(declined->WaitFor("[y/N] ")) << declined->output();
  EXPECT_NE(declined->output().find("shop 0000100001 テスト店"), std::string::npos);
  declined->Type("n\n");
  EXPECT_EQ(declined->Finish(), 1);
  EXPECT_NE(declined->output().find("cancelled"), std::string::npos);
  EXPECT_EQ(Addresses(), Unmasked());

  auto accepted = OnTerminal({"mask-customers"});
  ASSERT_TRUE(accepted->WaitFor("[y/N] "));
  accepted->Type("y\n");
  EXPECT_EQ(accepted->Finish(), 0) << accepted->output();
  EXPECT_NE(accepted->output().find("KokyakuEdit: 3/3 rows (100%)"), std::string::npos)
      << accepted->output();
  EXPECT_EQ(Addresses(), Masked());
}

TEST_F(ConfirmingVerbTest, ReleaseDeletesTodaysRowsOnTheInStoreServer) {
  CommandRun refused = Varnel({"release"});
  EXPECT_EQ(refused.status, 2);
  EXPECT_EQ(RowsLeft(InStore(), "元金管理テーブル").size(), 3u);

  CommandRun run = Varnel({"release", "--yes"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("target: " + central_->address() + "\n"), std::string::npos) << run.out;
  EXPECT_EQ(RowsLeft(InStore(), "元金管理テーブル").size(), 2u);
  EXPECT_EQ(RowsLeft(InStore(), "自動釣銭機テーブル").size(), 6u);
  EXPECT_TRUE(Logged().empty());

  SqliteExec(InStore(), "drop table 自動釣銭機テーブル;");
  CommandRun failed = Varnel({"release", "--yes"});
  EXPECT_EQ(failed.status, 1);
  EXPECT_NE(failed.err.find("varnel(CollectMain):"), std::string::npos) << failed.err;
}

TEST_F(ConfirmingVerbTest, ReleaseOnATerminalAsksFirst) {
  auto terminal = OnTerminal({"release"});
  ASSERT_TRUE(terminal->WaitFor("[y/N] ")) << terminal->output();
  EXPECT_NE(terminal->output().find("on " + central_->address() + "?"), std::string::npos);
  terminal->Type("y\n");
  EXPECT_EQ(terminal->Finish(), 0) << terminal->output();
  EXPECT_EQ(RowsLeft(InStore(), "元金管理テーブル").size(), 2u);
}

}  // namespace
}  // namespace varnel::testing
