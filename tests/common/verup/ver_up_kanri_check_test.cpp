/*
 * Checks VerUpKanriCheck against the central test server with a version table. SetUp creates the
 * table, stores the store code and SQL address, and records the machine's host and user names.
 * Tests insert rows, call the check with a kind and compare the returned flag, the log lines and
 * the Select statements the server recorded. Kinds 1 to 3 read CSVerFLG1 to 3 and kind 4 reads
 * CTIFLG. Rows match on store code and on a host-name column equal to either the host or the user
 * name.
 */
#include "common/verup/ver_up_kanri_check.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include "common/central_fixture.h"
#include "common/db/sql_connect.h"
#include "common/state/state.h"
#include "config/credentials.h"
#include "platform/db/connection.h"
#include "support/version_table_fixture.h"

namespace varnel::testing {
namespace {

using platform::db::adStateOpen;

class VerUpKanriCheckTest : public CentralTest {
 protected:
  void SetUp() override {
    CentralTest::SetUp();
    CreateVersionTable(Catalog(kVersionCatalog));
    State().KaiinNo = kStore;
    State().SqlAddress = central_;
    // Taken from the machine once; the queries must carry both names.
    host_ = MachineHostName();
    user_ = MachineUserName();
  }
  std::filesystem::path Versions() const { return Catalog(kVersionCatalog); }
  // Wraps text in quotes without doubling apostrophes. The apostrophe tests write their literals
  // by hand.
  static std::string Literal(const std::string& text) { return "'" + text + "'"; }
  std::vector<std::string> Queries() const {
    // Only the Select statements, in the order the server got them.
    std::vector<std::string> queries;
    for (const std::string& s : server_->Statements()) {
      if (s.starts_with("Select")) queries.push_back(s);
    }
    return queries;
  }

  std::string host_, user_;
};

TEST_F(VerUpKanriCheckTest, ReadsTheFlagOfTheKindFromThePcsRow) {
  // A row of another store with the same host: its '9' must never be read.
  InsertVersionRow(
      Versions(),
      {{"店舗コード", "'0000100002'"}, {"ホスト名", Literal(host_)}, {"CSVerFLG1", "'9'"}});
  // The first matching row: CSVerFLG2 is NULL and CTIFLG a number, not text.
  InsertVersionRow(Versions(), {{"店舗コード", Literal(kStore)},
                                {"ホスト名", Literal(host_)},
                                {"CSVerFLG1", "'1'"},
                                {"CSVerFLG2", "NULL"},
                                {"CSVerFLG3", "'2'"},
                                {"CTIFLG", "1"}});
  // A later row of the same store and host. Kind 1 still gives '1', so the first row wins over its
  // '7'.
  InsertVersionRow(
      Versions(),
      {{"店舗コード", Literal(kStore)}, {"ホスト名", Literal(host_)}, {"CSVerFLG1", "'7'"}});
  const struct {
    const char* kind;
    const char* flag;
  } cases[] = {{"1", "1"}, {"2", "0"}, {"3", "2"}, {"4", "1"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    EXPECT_EQ(VerUpKanriCheck(c.kind), c.flag);
  }
  // The check leaves the connection open.
  EXPECT_EQ(State().CnSql.State(), adStateOpen);
  EXPECT_TRUE(LogLines().empty());
  // One query per call, naming only that kind's column.
  const std::string condition = std::string(" From バージョン管理テーブル WHERE 店舗コード='") +
                                kStore + "' and (ホスト名='" + host_ + "' or ホスト名='" + user_ +
                                "')";
  EXPECT_EQ(Queries(), (std::vector<std::string>{
                           "Select CSVerFLG1" + condition, "Select CSVerFLG2" + condition,
                           "Select CSVerFLG3" + condition, "Select CTIFLG" + condition}));
}

TEST_F(VerUpKanriCheckTest, ARowOfTheUserNameMatchesAndNoRowIsZero) {
  // No matching row gives "0" without a log line.
  EXPECT_EQ(VerUpKanriCheck("3"), "0");
  InsertVersionRow(
      Versions(),
      {{"店舗コード", Literal(kStore)}, {"ホスト名", Literal(user_)}, {"CSVerFLG3", "'1'"}});
  EXPECT_EQ(VerUpKanriCheck("3"), "1");
  EXPECT_TRUE(LogLines().empty());
}

TEST_F(VerUpKanriCheckTest, OtherKindIsRefusedByTheServerAndLogged) {
  // Kind 5 picks no column, so the query reads "Select From ...". The server refuses it, the check
  // returns "" and logs one line.
  EXPECT_EQ(VerUpKanriCheck("5"), "");
  auto lines = LogLinesWith("Kelvar(VerUpKanriCheck):");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(LogLines().size(), 1u);
  ASSERT_EQ(Queries().size(), 1u);
  EXPECT_TRUE(Queries()[0].starts_with("Select From バージョン管理テーブル WHERE "));
}

TEST_F(VerUpKanriCheckTest, ReconnectsWithItsLoginFromAnyCatalog) {
  // This server accepts only the VerUpID login with the stored credential.
  TdsServer strict(dir_ / "strict", {"VerUpID", GetCredential(kVerUpPassword), false});
  CreateVersionTable(strict.Catalog(kVersionCatalog));
  InsertVersionRow(
      strict.Catalog(kVersionCatalog),
      {{"店舗コード", Literal(kStore)}, {"ホスト名", Literal(host_)}, {"CTIFLG", "'1'"}});
  SqliteExec(strict.Catalog("other"), "create table only_in_other (x varchar(1));");
  State().SqlAddress = strict.address();
  // Opens on a catalog that has no version table, so the check must reconnect to read.
  ASSERT_EQ(SqlConnect(strict.address(), "VerUpID", GetCredential(kVerUpPassword), "other"), 0);

  EXPECT_EQ(VerUpKanriCheck("4"), "1");
  // Left open on the version-management catalog.
  EXPECT_EQ(State().CnSql.Execute("select 店舗コード from バージョン管理テーブル").RecordCount(),
            1);
  EXPECT_TRUE(LogLines().empty());

  // The stored credential no longer matches the server's, so the next reconnect is refused.
  ASSERT_TRUE(SetCredential(kVerUpPassword, "Changed-Pw-77"));
  EXPECT_EQ(VerUpKanriCheck("4"), "");
  // One refused login: the check gives up after it and returns "".
  EXPECT_EQ(strict.RefusedLogins(), 1);
  // SqlConnect's line, then the check's own.
  auto lines = LogLines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[0].find("Kelvar(SqlConnect):" + strict.address() + " "), std::string::npos);
  EXPECT_NE(lines[1].find("Kelvar(VerUpKanriCheck):"), std::string::npos);
}

TEST_F(VerUpKanriCheckTest, AStoreCodeWithAnApostropheMatchesItsOwnRow) {
  // The apostrophe is doubled in the query's literal, so the row stored as 00001'0001 matches.
  State().KaiinNo = "00001'0001";
  InsertVersionRow(
      Versions(),
      {{"店舗コード", "'00001''0001'"}, {"ホスト名", Literal(host_)}, {"CSVerFLG2", "'1'"}});
  EXPECT_EQ(VerUpKanriCheck("2"), "1");
  EXPECT_TRUE(LogLines().empty());
}

// The host name cannot change under the test, but it can in a namespace of
// its own: a child process gets one and a name with an apostrophe.
TEST_F(VerUpKanriCheckTest, AComputerNameWithAnApostropheMatchesItsOwnRow) {
  // A throwaway child tries a UTS namespace of its own. Without permission for that, the test is
  // skipped.
  pid_t probe = ::fork();
  if (probe == 0) ::_exit(::unshare(CLONE_NEWUTS) == 0 ? 0 : 1);
  int status = 0;
  ::waitpid(probe, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    GTEST_SKIP() << "no namespace of its own for the host name here";
  }
  InsertVersionRow(
      Versions(),
      {{"店舗コード", Literal(kStore)}, {"ホスト名", "'shop''pc'"}, {"CSVerFLG1", "'1'"}});
  auto check_as_shop_pc = [] {
    // sizeof counts the terminating NUL; minus 1 gives the 7 characters of the name.
    const char name[] = "shop'pc";
    // Runs in EXPECT_EXIT's child, so the new host name lives only in its own namespace. Exit 2
    // means the name could not be set, 1 a wrong flag.
    if (::unshare(CLONE_NEWUTS) != 0 || ::sethostname(name, sizeof name - 1) != 0) ::_exit(2);
    ::_exit(VerUpKanriCheck("1") == "1" ? 0 : 1);
  };
  EXPECT_EXIT(check_as_shop_pc(), ::testing::ExitedWithCode(0), "");
  // The server recorded the child's one query, with the apostrophe doubled.
  ASSERT_EQ(Queries().size(), 1u);
  EXPECT_NE(Queries()[0].find("(ホスト名='shop''pc' or ホスト名='" + user_ + "')"),
            std::string::npos)
      << Queries()[0];
}

}  // namespace
}  // namespace varnel::testing
