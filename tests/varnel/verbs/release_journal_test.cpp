// varnel release-journal and release-undo: a release looked at and put back
// as an operator types it, on an in-store server reached through FreeTDS (the
// SQL Server double) and through an SQLite data source.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "platform/files/file_lock.h"
#include "platform/text/clock.h"
#include "platform/text/regional.h"
#include "support/odbc_fixture.h"
#include "support/store_fixture.h"
#include "varnel/varnel_fixture.h"

namespace varnel::testing {
namespace {

using Json = nlohmann::json;

// The two in-store servers each parameterised test runs against: the FreeTDS double, or an SQLite
// file exposed as an ODBC data source.
enum class Server { FreeTds, SqliteSource };

// Each TEST_P runs once per Server. store_ is the file the float rows live in, and address_ is the
// in-store address varnel connects to.
class ReleaseJournalVerbTest : public VarnelTest, public ::testing::WithParamInterface<Server> {
 protected:
  // The base SetUp runs first, because the branch below uses dir_, LocalDatabaseFile() and
  // central_ from the base fixture.
  void SetUp() override {
    VarnelTest::SetUp();
    // For the SQLite case, a fresh file gets the float tables and seeded rows and is registered as
    // data source JOURNALSV. The local database's variable 00004 is then pointed at that name, so
    // varnel resolves the in-store server to it.
    if (GetParam() == Server::SqliteSource) {
      store_ = dir_ / "instore.sqlite";
      CreateFloatTables(store_);
      SeedFloatRows(store_, platform::Now());
      odbc_.AddSqliteSource("JOURNALSV", store_);
      SqliteExec(LocalDatabaseFile(),
                 "update 変数テーブル set 変数 = 'JOURNALSV' where コード = '00004';");
      address_ = "JOURNALSV";
    } else {
      // In the FreeTDS case the rows live in the double's own backing file, and the in-store
      // address is the central double's address.
      store_ = InStore();
      address_ = central_->address();
    }
  }

  // Every row of both float tables, each value with its type, sorted.
  std::vector<std::vector<std::string>> Rows() const {
    // Each value's typeof is kept beside it, so a restore that puts back the right value with a
    // different storage type still shows up as a difference.
    auto rows = SqliteQuery(
        store_, "select typeof(登録日), 登録日, typeof(元金), 元金 from 元金管理テーブル");
    for (auto& row : SqliteQuery(
             store_, "select typeof(登録日), 登録日, typeof(金額), 金額 from 自動釣銭機テーブル")) {
      rows.push_back(row);
    }
    // Sorting makes the comparison independent of row order, which a delete followed by a reinsert
    // may change.
    std::sort(rows.begin(), rows.end());
    return rows;
  }
  // The text varnel uses to name the connection in journal listings, undo messages and prompts.
  std::string Connection() const { return "in-store server " + address_ + " (catalog borkelSQL)"; }
  // Today's date in the short form that 登録日 holds, which is the day the release targets.
  static std::string Today() { return platform::FormatShortDate(platform::Now()); }
  // The float registered again after the release.
  void RegisterAgain() const {
    // The row uses Today() for 登録日, so it clashes with the released day's rows when they are put
    // back.
    SqliteExec(store_, "insert into 元金管理テーブル values ('" + Today() + "', 30000);");
  }

  // Holds the ODBC data source registration for the SQLite case.
  OdbcIni odbc_;
  std::filesystem::path store_;
  std::string address_;
};

// A release is listed, shown in detail and undone once, restoring every row. A second undo of the
// same entry is refused with status 3 and changes nothing.
TEST_P(ReleaseJournalVerbTest, ReleaseIsListedShownAndUndoneOnce) {
  const auto before = Rows();
  // --yes skips the confirmation. The release must change the rows, or the undo would prove
  // nothing.
  ASSERT_EQ(Varnel({"release", "--yes"}).status, 0);
  ASSERT_NE(Rows(), before);

  CommandRun list = Varnel({"release-journal"});
  EXPECT_EQ(list.status, 0) << list.err;
  // Journal entries are numbered from 1, so the undo below becomes entry 2.
  EXPECT_NE(list.out.find("Entry 1  "), std::string::npos) << list.out;
  EXPECT_NE(list.out.find("  release  operator "), std::string::npos) << list.out;
  EXPECT_NE(list.out.find("  program varnel\n  " + Connection() + "\n"), std::string::npos)
      << list.out;
  // The seeded day holds one 元金管理テーブル row and three 自動釣銭機テーブル rows, and the release deletes all of
  // them.
  EXPECT_NE(
      list.out.find("元金管理テーブル 1 row (deleted), 自動釣銭機テーブル 3 rows (deleted)\n"),
      std::string::npos)
      << list.out;

  CommandRun show = Varnel({"release-journal", "1"});
  EXPECT_EQ(show.status, 0) << show.err;
  // The detail shows the delete statement as it was run, keyed on today's 登録日.
  EXPECT_NE(show.out.find("  Delete From 元金管理テーブル where 登録日 = '" + Today() + "'\n"),
            std::string::npos)
      << show.out;
  // Each value with the type the server gave its column: money as the
  // server writes it, with its four places.
  const std::string types = GetParam() == Server::FreeTds ? "(char), 元金='50000.0000' (money)"
                                                          : "(TEXT), 元金=50000 (INTEGER)";
  // The FreeTDS double reports 登録日 as char and 元金 as money with four decimal places. SQLite
  // reports the stored types, TEXT and INTEGER.
  EXPECT_NE(show.out.find("  1: 登録日='" + Today() + "' " + types + "\n"), std::string::npos)
      << show.out;

  // The undo inserts the journaled rows again, so Rows() must match the state before the release,
  // types included.
  CommandRun undo = Varnel({"release-undo", "1", "--yes"});
  EXPECT_EQ(undo.status, 0) << undo.err;
  EXPECT_EQ(undo.out,
            "Entry 1 undone: 元金管理テーブル 1 row, 自動釣銭機テーブル 3 rows put back on " +
                Connection() + ".\n");
  EXPECT_EQ(Rows(), before);

  // The second undo of entry 1 reports the entry that already undid it, exits with 3, prints
  // nothing to stdout and leaves the rows alone.
  CommandRun again = Varnel({"release-undo", "1", "--yes"});
  EXPECT_EQ(again.status, 3);
  EXPECT_EQ(again.out, "");
  EXPECT_EQ(again.err,
            "varnel release-undo: refused to undo entry 1: Entry 1 was already undone by entry "
            "2\n");
  EXPECT_EQ(Rows(), before);
  // After the undo, the listing marks entry 1 with the number of the entry that undid it.
  EXPECT_NE(Varnel({"release-journal"}).out.find("\n  undone by entry 2\n"), std::string::npos);
  // Neither the release nor the undo writes to err.log.
  EXPECT_TRUE(Logged().empty());
}

// The same flow as above in JSON: the listing's fields, the detail of one entry with its columns
// and rows, and the result of the undo.
TEST_P(ReleaseJournalVerbTest, JsonOfTheListingTheEntryAndTheUndo) {
  ASSERT_EQ(Varnel({"release", "--yes"}).status, 0);

  // --days 1 keeps the listing to recent entries; here that is the release alone.
  CommandRun list = Varnel({"release-journal", "--days", "1", "--json"});
  EXPECT_EQ(list.status, 0) << list.err;
  Json entries = Json::parse(list.out)["entries"];
  ASSERT_EQ(entries.size(), 1u) << list.out;
  EXPECT_EQ(entries[0]["kind"], "release");
  EXPECT_EQ(entries[0]["connection"],
            (Json{{"kind", "in-store"}, {"address", address_}, {"catalog", "borkelSQL"}}));
  // undone_by stays null until an undo of the entry exists.
  EXPECT_EQ(entries[0]["undone_by"], nullptr);
  EXPECT_EQ(entries[0]["status"], (Json{{"code", "deleted"}, {"text", "deleted"}}));
  EXPECT_EQ(entries[0]["tables"][1]["state"], "deleted");
  EXPECT_EQ(entries[0]["tables"][1]["table"], "自動釣銭機テーブル");
  EXPECT_EQ(entries[0]["tables"][1]["row_count"], 3);
  EXPECT_FALSE(entries[0]["tables"][1].contains("rows")) << "rows only for one entry";

  CommandRun show = Varnel({"release-journal", "1", "--json"});
  EXPECT_EQ(show.status, 0) << show.err;
  Json table = Json::parse(show.out)["entry"]["tables"][0];
  EXPECT_EQ(table["columns"][0]["name"], "登録日");
  EXPECT_EQ(table["columns"][1]["name"], "元金");
  // Money keeps every digit as the text the server sends.
  const Json amount = GetParam() == Server::FreeTds ? Json("50000.0000") : Json(50000);
  EXPECT_EQ(table["rows"], Json::array({Json::array({Today(), amount})})) << show.out;

  CommandRun undo = Varnel({"release-undo", "1", "--yes", "--json"});
  EXPECT_EQ(undo.status, 0) << undo.err;
  Json result = Json::parse(undo.out);
  EXPECT_EQ(result["result"], "success");
  EXPECT_EQ(result["outcome"]["code"], "restored");
  // undo_entry is the journal number the undo itself received. replace_entry is null because
  // --replace was not given.
  EXPECT_EQ(result["undo_entry"], 2);
  EXPECT_EQ(result["replace_entry"], nullptr);
  EXPECT_EQ(result["tables"][1]["inserted"], 3);
  EXPECT_FALSE(result.contains("message")) << "one messages array";
  // The journal says the same in codes.
  entries = Json::parse(Varnel({"release-journal", "--json"}).out)["entries"];
  // Entries list in journal order: entry 1, now marked undone, then entry 2, the undo that put its
  // rows back.
  EXPECT_EQ(entries[0]["status"], (Json{{"code", "undone"}, {"text", "undone by entry 2"}}));
  EXPECT_EQ(entries[1]["status"]["code"], "put_back");
  EXPECT_EQ(entries[1]["tables"][0]["state"], "inserted");
}

// A float registered again after the release blocks the undo. Only --replace lets the undo go
// ahead, by first removing the new rows under a journal entry of their own.
TEST_P(ReleaseJournalVerbTest, UndoRefusesAFloatRegisteredAgainUnlessReplacing) {
  const auto before = Rows();
  ASSERT_EQ(Varnel({"release", "--yes"}).status, 0);
  RegisterAgain();
  const auto registered = Rows();

  // In JSON the refusal has status 3, "present" counts the clashing rows, and problem.action says
  // how to proceed.
  CommandRun refused = Varnel({"release-undo", "1", "--yes", "--json"});
  EXPECT_EQ(refused.status, 3);
  Json result = Json::parse(refused.out);
  EXPECT_EQ(result["result"], "refused");
  EXPECT_EQ(result["outcome"]["code"], "refused");
  EXPECT_EQ(result["tables"][0]["present"], 1);
  EXPECT_NE(result["outcome"]["text"].get<std::string>().find(
                "元金管理テーブル already holds 1 row of " + Today()),
            std::string::npos)
      << refused.out;
  EXPECT_EQ(result["problem"]["action"],
            "give --replace to remove those rows first; they are journaled");
  // The same refusal text is also written to stderr, after the "refused to undo entry 1" prefix.
  EXPECT_TRUE(
      refused.err.starts_with("varnel release-undo: refused to undo entry 1: "
                              "元金管理テーブル already holds 1 row of " +
                              Today()))
      << refused.err;
  // The refusal changes nothing: the row registered again is still there.
  EXPECT_EQ(Rows(), registered);

  // With --replace, the clashing row is removed and journaled as entry 2 before the released rows
  // go back.
  CommandRun replaced = Varnel({"release-undo", "1", "--yes", "--replace"});
  EXPECT_EQ(replaced.status, 0) << replaced.err;
  EXPECT_NE(replaced.out.find("The rows there before were removed first, journaled as entry 2."),
            std::string::npos)
      << replaced.out;
  // Rows() equals the state before the release: the 30000 row is gone and the released rows are
  // back.
  EXPECT_EQ(Rows(), before);
  // The row registered again is in the journal.
  CommandRun show = Varnel({"release-journal", "2"});
  // Entry 2 records the removed row with its 元金 value, shown in each server's type.
  EXPECT_NE(show.out.find("removed by the undo of entry 1"), std::string::npos) << show.out;
  EXPECT_NE(show.out.find(GetParam() == Server::FreeTds ? "元金='30000.0000'" : "元金=30000"),
            std::string::npos)
      << show.out;
}

// Every TEST_P runs once per server. The lambda names the instances so that a failure shows
// FreeTds or SqliteSource.
INSTANTIATE_TEST_SUITE_P(Stores, ReleaseJournalVerbTest,
                         ::testing::Values(Server::FreeTds, Server::SqliteSource),
                         [](const auto& info) {
                           return info.param == Server::FreeTds ? "FreeTds" : "SqliteSource";
                         });

using ReleaseUndoVerbTest = VarnelTest;

// Without --yes and without a terminal, the undo is refused even if "y" arrives on stdin. On a
// terminal it asks, and only "y" goes ahead.
TEST_F(ReleaseUndoVerbTest, AsksOnATerminalAndRefusesWithoutOne) {
  // RowsLeft reads the FreeTDS double's file directly, outside varnel.
  const auto before = RowsLeft(InStore(), "元金管理テーブル");
  ASSERT_EQ(Varnel({"release", "--yes"}).status, 0);
  const auto released = RowsLeft(InStore(), "元金管理テーブル");

  // stdin is a pipe here, so the piped "y" is not taken as an answer.
  CommandRun refused = Varnel({"release-undo", "1"}, "y\n");
  EXPECT_EQ(refused.status, 3);
  EXPECT_NE(refused.err.find("give --yes"), std::string::npos) << refused.err;

  // The question names the released day.
  auto declined = OnTerminal({"release-undo", "1"});
  // The prompt names the target connection and the released day before the [y/N].
  ASSERT_TRUE(declined->WaitFor("go back on in-store server " + central_->address() +
                                " (catalog borkelSQL). Undo entry 1 (released day " +
                                platform::FormatShortDate(platform::Now()) + ")? [y/N] "))
      << declined->output();
  // Answering "n" cancels with status 3 and keeps the released state.
  declined->Type("n\n");
  EXPECT_EQ(declined->Finish(), 3);
  EXPECT_NE(declined->output().find("cancelled"), std::string::npos);
  EXPECT_EQ(RowsLeft(InStore(), "元金管理テーブル"), released);

  auto accepted = OnTerminal({"release-undo", "1"});
  ASSERT_TRUE(accepted->WaitFor("[y/N] ")) << accepted->output();
  accepted->Type("y\n");
  EXPECT_EQ(accepted->Finish(), 0) << accepted->output();
  EXPECT_NE(accepted->output().find("Entry 1 undone: "), std::string::npos);
  // Accepting brings back the rows that were there before the release.
  EXPECT_EQ(RowsLeft(InStore(), "元金管理テーブル"), before);
}

// The float registered once more while the operator is asked to replace
// the registration there: the answer applies what the question showed (one
// row removed first), or nothing.
TEST_F(ReleaseUndoVerbTest, AFloatRegisteredWhileAskingStopsTheUndo) {
  // The release comes first, so that entry 1 exists.
  ASSERT_EQ(Varnel({"release", "--yes"}).status, 0);
  const std::string today = platform::FormatShortDate(platform::Now());
  const std::string registration = "insert into 元金管理テーブル values ('" + today + "', 30000);";
  // One row is registered before the question is asked, so the --replace plan shown says one row
  // will be removed.
  SqliteExec(InStore(), registration);
  auto terminal = OnTerminal({"release-undo", "1", "--replace"});
  ASSERT_TRUE(
      terminal->WaitFor("removed (journaled): 元金管理テーブル 1 row. Undo entry 1 "
                        "(released day " +
                        today + ")? [y/N] "))
      << terminal->output();
  // A second row is inserted while the prompt waits, so the current count no longer matches the
  // plan.
  SqliteExec(InStore(), registration);
  const auto registered = RowsLeft(InStore(), "元金管理テーブル");
  terminal->Type("y\n");
  // The answer is checked against the plan again. With two rows instead of one, the undo is
  // refused with status 3 and the message ends in \r\n as the terminal shows it.
  EXPECT_EQ(terminal->Finish(), 3);
  EXPECT_NE(terminal->output().find("varnel release-undo: refused to undo entry 1: "
                                    "元金管理テーブル now holds 2 rows of " +
                                    today +
                                    ", not 1 as when the undo was planned. Nothing was changed. "
                                    "Run the undo again to see what it would do now\r\n"),
            std::string::npos)
      << terminal->output();
  EXPECT_EQ(RowsLeft(InStore(), "元金管理テーブル"), registered);
  // The refusal made no journal entry: asking for entry 2 exits with 1.
  EXPECT_EQ(Varnel({"release-journal", "2"}).status, 1) << "no entry was made";
}

// A release that ended between its journal and its delete (killed, power
// lost): its rows are still there.
TEST_F(ReleaseUndoVerbTest, NothingToUndoIsSaidPlainly) {
  ASSERT_EQ(Varnel({"release", "--yes"}).status, 0);
  // Marking every part 'journaled' makes entry 1 look like a release that stopped before its
  // delete.
  SqliteExec(program_ / "ReleaseJournal.db", "update parts set state = 'journaled';");
  // Reseeding puts the rows back into the in-store file, as they would be if the delete had never
  // run.
  SeedFloatRows(InStore(), platform::Now(), "both", FloatStore::InStoreServer);
  const auto rows = RowsLeft(InStore(), "元金管理テーブル");

  CommandRun run = Varnel({"release-undo", "1", "--yes"});
  EXPECT_EQ(run.status, 0) << run.err;
  // The undo finds the rows still present, exits with 0 and inserts nothing.
  EXPECT_EQ(run.out,
            "Nothing to undo: the rows of entry 1 are still in their tables (the release stopped "
            "before its delete).\n");
  EXPECT_EQ(RowsLeft(InStore(), "元金管理テーブル"), rows);
  // The listing marks such an entry "(not deleted)".
  EXPECT_NE(Varnel({"release-journal"}).out.find("(not deleted)"), std::string::npos);
}

// Another program of the family releasing or undoing on the same program
// folder holds the lock: the release and the undo wait for it.
TEST_F(ReleaseUndoVerbTest, ReleaseAndUndoWaitForARunningOne) {
  // before is taken once, and each case then works on the rows the previous case left.
  const auto before = RowsLeft(InStore(), "元金管理テーブル");
  struct Case {
    std::vector<std::string> args;
    // The expected row count after the run: the release removes the day's single row, and the undo
    // then restores the full set.
    std::size_t rows_after;
  } cases[] = {{{"release", "--yes"}, before.size() - 1},
               {{"release-undo", "1", "--yes"}, before.size()}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0]);
    const auto rows = RowsLeft(InStore(), "元金管理テーブル");
    // The test itself holds the lock on .Release.lock in the program folder, the file that
    // varnel's release and undo wait on.
    platform::FileLock other;
    ASSERT_TRUE(other.Lock((program_ / ".Release.lock").string())) << other.problem();
    auto terminal = OnTerminal(c.args);
    // While it waits, the run says so and must leave the rows untouched.
    EXPECT_TRUE(terminal->WaitFor(
        "waiting for another run of release or release-undo (or Kelvar) on this program folder"))
        << terminal->output();
    EXPECT_EQ(RowsLeft(InStore(), "元金管理テーブル"), rows) << "nothing done while waiting";
    // Unlocking lets the waiting run go ahead and finish with status 0.
    other.Unlock();
    EXPECT_EQ(terminal->Finish(), 0) << terminal->output();
    EXPECT_EQ(RowsLeft(InStore(), "元金管理テーブル").size(), c.rows_after);
  }
}

}  // namespace
}  // namespace varnel::testing
