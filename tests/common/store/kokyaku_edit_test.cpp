// The customer master masking on a real SQLite file through the real driver.
#include "common/store/kokyaku_edit.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>

#include "common/state/state.h"
#include "platform/files/paths.h"
#include "platform/windows/message_pump.h"
#include "support/customer_master.h"
#include "support/err_log.h"
#include "support/executable_name.h"
#include "support/odbc_fixture.h"
#include "support/store_fixture.h"

namespace varnel {
namespace {

namespace fs = std::filesystem;
using platform::Variant;
using testing::CustomerColumn;
using testing::CustomerMaskedColumns;
using testing::SqliteExec;
using testing::SqliteQuery;

// Each test gets a fresh customer master table in the local database file, with no message pump
// and no error log.
class KokyakuEditTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetState();
    platform::SetMessagePump(nullptr);
    testing::RemoveErrLog(platform::ProgramFolder());
    fs::remove(file_);
    fs::create_directories(file_.parent_path());
    SqliteExec(file_, testing::CustomerMasterTable());
  }
  void TearDown() override {
    platform::SetMessagePump(nullptr);
    fs::remove(file_);
  }

  // A customer whose `filled` columns hold a value, all others Null.
  void AddCustomer(const std::string& code, const std::set<std::string>& filled) {
    std::string names = "顧客コード, 氏名";
    std::string values = std::string("'").append(Quoted(code)).append("', '顧客");
    values.append(Quoted(code)).append("'");
    for (const CustomerColumn& c : CustomerMaskedColumns()) {
      names += ", " + c.name;
      // Filled columns with an empty mask get the number 1990 and all other filled columns get
      // '元の値'; the name is always "顧客" followed by the code.
      values += !filled.contains(c.name) ? ", NULL" : c.mask.empty() ? ", 1990" : ", '元の値'";
    }
    SqliteExec(file_, "INSERT INTO 顧客マスタ (" + names + ") VALUES (" + values + ");");
  }
  // Doubles each single quote, so a'b becomes a''b.
  static std::string Quoted(const std::string& text) {
    std::string out;
    for (char c : text) out += c == '\'' ? std::string("''") : std::string(1, c);
    return out;
  }
  // Column name to value ("<NULL>" for Null) of one customer.
  std::map<std::string, std::string> Customer(const std::string& code) const {
    std::string names = "顧客コード, 氏名";
    for (const CustomerColumn& c : CustomerMaskedColumns()) names += ", " + c.name;
    auto rows = SqliteQuery(
        file_, "SELECT " + names + " FROM 顧客マスタ WHERE 顧客コード = '" + Quoted(code) + "'");
    std::map<std::string, std::string> row;
    // Returns an empty map unless exactly one row matches.
    if (rows.size() != 1) return row;
    row["顧客コード"] = rows[0][0];
    row["氏名"] = rows[0][1];
    for (std::size_t i = 0; i < CustomerMaskedColumns().size(); ++i) {
      row[CustomerMaskedColumns()[i].name] = rows[0][i + 2];
    }
    return row;
  }
  // What a customer added with `filled` looks like after the pass.
  static std::map<std::string, std::string> Masked(const std::string& code,
                                                   const std::set<std::string>& filled) {
    std::map<std::string, std::string> row = {{"顧客コード", code}, {"氏名", "顧客" + code}};
    for (const CustomerColumn& c : CustomerMaskedColumns()) {
      // Filled columns that have a mask end up as that mask; filled columns with an empty mask,
      // and unfilled ones, end up Null. The code and name stay as they were.
      row[c.name] = filled.contains(c.name) && !c.mask.empty() ? c.mask : "<NULL>";
    }
    return row;
  }
  static std::set<std::string> AllColumns() {
    std::set<std::string> all;
    for (const CustomerColumn& c : CustomerMaskedColumns()) all.insert(c.name);
    return all;
  }
  static std::vector<std::string> Log() {
    return testing::ErrLogMessages(platform::ProgramFolder());
  }

  fs::path file_ = testing::LocalDatabaseFile();
  testing::ExecutableName exe_name_{"Kelvar"};
};

TEST_F(KokyakuEditTest, MasksOnlyTheColumnsThatHoldAValue) {
  const std::set<std::string> family_1_and_3 = {"住所１",     "勤務先住所１",
                                                "家族1_氏名", "家族1_生年月日_年",
                                                "家族3_氏名", "家族3_生年月日_日"};
  const std::set<std::string> some = {"電話番号", "誕生月", "携帯e_mailアドレス"};
  // Unquoted, this code would mask (and rename) every row.
  const std::string hostile = "Z' OR 顧客コード<>'Z";
  AddCustomer("C1", AllColumns());
  AddCustomer("C2", {});
  AddCustomer("C3", family_1_and_3);
  AddCustomer(hostile, some);
  AddCustomer("Z", {"FAX"});

  for (int pass = 1; pass <= 2; ++pass) {
    SCOPED_TRACE(pass);  // the second pass writes the same masks again
    // -1 is the success result, also for an empty master and a missing database; 0 comes back when
    // the pass fails partway.
    EXPECT_EQ(KokyakuEdit(Variant(0)), -1);
    EXPECT_EQ(Customer("C1"), Masked("C1", AllColumns()));
    EXPECT_EQ(Customer("C2"), Masked("C2", {}));
    EXPECT_EQ(Customer("C3"), Masked("C3", family_1_and_3));
    EXPECT_EQ(Customer(hostile), Masked(hostile, some));
    EXPECT_EQ(Customer("Z"), Masked("Z", {"FAX"}));
  }
  // Masking never adds or removes rows; the hostile code touched only its own row.
  EXPECT_EQ(SqliteQuery(file_, "SELECT count(*) FROM 顧客マスタ")[0][0], "5");
  EXPECT_TRUE(Log().empty());
}

// Unfilled columns are left out of the SET. Filled ones get their mask or NULL, in the order of
// CustomerMaskedColumns. The code is always set to itself, so a row with nothing filled still
// gives a valid statement, and quotes are doubled in both SET and WHERE.
TEST_F(KokyakuEditTest, StatementOfEachNullPattern) {
  std::vector<std::string> names = {"顧客コード"};
  for (const CustomerColumn& c : CustomerMaskedColumns()) names.push_back(c.name);
  auto row = [&](const std::string& code, const std::set<std::string>& filled) {
    std::vector<Variant> values = {Variant(code)};
    for (const CustomerColumn& c : CustomerMaskedColumns()) {
      values.push_back(filled.contains(c.name) ? Variant("v") : Variant::Null());
    }
    // The in-memory recordset has the code plus every masked column and one row.
    return platform::db::Recordset(names, {values});
  };
  struct Case {
    std::string code;
    std::set<std::string> filled;
    std::string statement;
  } cases[] = {
      {"C2", {}, "update 顧客マスタ SET 顧客コード = 'C2' WHERE 顧客コード='C2'"},
      {"C3",
       {"住所１", "勤務先住所１", "家族1_氏名", "家族1_生年月日_月", "家族3_生年月日_日"},
       "update 顧客マスタ SET 住所１ = 'XXXXXXXXXX', 勤務先住所１ = 'XXXXXXXXXX', 家族1_氏名 = "
       "'XXXXXXXXXX', 家族1_生年月日_月 = NULL, 家族3_生年月日_日 = NULL, 顧客コード = 'C3' WHERE "
       "顧客コード='C3'"},
      {"a'b",
       {"郵便番号", "誕生年", "携帯番号", "PCe_mailアドレス"},
       "update 顧客マスタ SET 郵便番号 = 'XXX-XXXX', 誕生年 = NULL, 携帯番号 = 'XXX-XXXX-XXXX', "
       "PCe_mailアドレス = 'user@example.com', 顧客コード = 'a''b' WHERE 顧客コード='a''b'"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(KokyakuUpdateStatement(row(c.code, c.filled)), c.statement);
  }
}

TEST_F(KokyakuEditTest, PendingMessagesRunOncePerRowAndPerFamilyMember) {
  int pumped = 0;
  platform::SetMessagePump([&] { ++pumped; });
  EXPECT_EQ(KokyakuEdit(Variant(0)), -1) << "an empty master";
  EXPECT_EQ(pumped, 0);
  for (const char* code : {"A", "B", "C"}) AddCustomer(code, {"FAX"});
  EXPECT_EQ(KokyakuEdit(Variant(0)), -1);
  // Three rows give fifteen rounds, five per row; an empty master gives none.
  EXPECT_EQ(pumped, 3 * 5);
  EXPECT_TRUE(Log().empty());
}

TEST_F(KokyakuEditTest, RowsBeforeAFailedUpdateStayUpdated) {
  // More rows than one transaction holds; the update of row 1500 is refused.
  SqliteExec(file_,
             "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2500)"
             " INSERT INTO 顧客マスタ (顧客コード, 氏名, 電話番号) SELECT printf('K%05d', i),"
             " 'x', '03-1234-5678' FROM n;"
             "CREATE TRIGGER refuse BEFORE UPDATE ON 顧客マスタ WHEN OLD.顧客コード = 'K01500'"
             " BEGIN SELECT RAISE(ABORT, 'refused by the shop'); END;");
  EXPECT_EQ(KokyakuEdit(Variant(0)), 0);
  auto masked = SqliteQuery(file_,
                            "SELECT min(顧客コード), max(顧客コード), count(*) FROM 顧客マスタ"
                            " WHERE 電話番号 = 'XXXX-XX-XXXX'");
  EXPECT_EQ(masked[0], (std::vector<std::string>{"K00001", "K01499", "1499"}));
  auto log = Log();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].rfind("Kelvar(KokyakuEdit):", 0), 0u) << log[0];
  EXPECT_NE(log[0].find("refused by the shop"), std::string::npos) << log[0];
}

TEST_F(KokyakuEditTest, MissingColumnEndsThePassBeforeAnyUpdate) {
  AddCustomer("C1", AllColumns());
  // Dropping a column the pass reads makes it fail before any update, so 郵便番号 keeps its original
  // value.
  SqliteExec(file_, "ALTER TABLE 顧客マスタ DROP COLUMN 勤務先FAX;");
  EXPECT_EQ(KokyakuEdit(Variant(0)), 0);
  EXPECT_EQ(SqliteQuery(file_, "SELECT 郵便番号 FROM 顧客マスタ")[0][0], "元の値");
  auto log = Log();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].rfind("Kelvar(KokyakuEdit):", 0), 0u) << log[0];
}

TEST_F(KokyakuEditTest, NoDatabaseChangesNothingAndIsTrue) {
  // With no database file nothing is changed, the result is still -1, and the single log line
  // comes from MdbConnect_pwd.
  fs::remove(file_);
  EXPECT_EQ(KokyakuEdit(Variant(0)), -1);
  auto log = Log();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].rfind("Kelvar(MdbConnect_pwd):", 0), 0u) << log[0];
}

}  // namespace
}  // namespace varnel
