// The journal of the release and its undo, on each kind of store the release
// works on: the in-store server through FreeTDS (the SQL Server test double),
// the in-store server as an SQLite data source, and the local database. Rows
// are compared in the SQLite files behind them, column by column, with the
// type each value is stored as.
#include <signal.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>

#include "common/db/in_store_connection.h"
#include "common/state/state.h"
#include "platform/files/paths.h"
#include "platform/files/private_profile.h"
#include "platform/text/clock.h"
#include "release/journal_text.h"
#include "release/journal_view.h"
#include "release/release_journal.h"
#include "release/release_treat.h"
#include "release/release_undo.h"
#include "support/child_process.h"
#include "support/err_log.h"
#include "support/executable_name.h"
#include "support/file_modes.h"
#include "support/odbc_fixture.h"
#include "support/pinned_clock.h"
#include "support/program_folder.h"
#include "support/store_fixture.h"
#include "support/tcp_relay.h"
#include "support/tds_server.h"
#include "support/temp_dir.h"

namespace varnel {
namespace {

namespace fs = std::filesystem;
using platform::MakeDateTime;
using Table = std::vector<std::vector<std::string>>;

// Midnight of 1 May 2024; every fixture pins the clock to 10:00 of it, so the release's day is
// 2024/05/01 and SeedAround puts rows on 30 April, 1 May and 2 May.
const platform::DateTime kToday = MakeDateTime(2024, 5, 1);

// Each test of ReleaseJournalTest runs once per kind. Tds and SqliteSource give the store an
// in-store address; Local leaves the address empty, so StartUp opens no in-store connection and
// the release works on the local database.
enum class StoreKind { Tds, SqliteSource, Local };

// Every kind of value a float row may hold: Null, a date with its time,
// money, Japanese text, binary, a real and a whole number. On the SQL Server
// double the tables have the types of the shop's server.
constexpr const char* kFloatTable =
    "CREATE TABLE 元金管理テーブル (登録日 TEXT, 元金 MONEY, 担当者 NVARCHAR(20),"
    " 登録時刻 DATETIME, 印影 BLOB, 係数 FLOAT, 区分 INTEGER);";
// The registration date is a date with its time, so a day's dispenser rows run from 00:00:00 to
// the last moment the store keeps before midnight.
constexpr const char* kDispenserTable =
    "CREATE TABLE 自動釣銭機テーブル (登録日 DATETIME, 金額 INTEGER, 金種 VARCHAR(10),"
    " 備考 TEXT, データ VARBINARY(16));";
// On the server the day is char(10) text such as '2024/05/01', and money, datetime and float are
// the server's own types. The journal then records those type names, which the Tds branch of the
// first test checks.
constexpr const char* kServerFloatTable =
    "CREATE TABLE 元金管理テーブル (登録日 char(10), 元金 money, 担当者 nvarchar(20),"
    " 登録時刻 datetime, 印影 varbinary(16), 係数 float, 区分 int);";
constexpr const char* kServerDispenserTable =
    "CREATE TABLE 自動釣銭機テーブル (登録日 datetime, 金額 int, 金種 varchar(10),"
    " 備考 nvarchar(40), データ varbinary(16));";

// Kept apart from Schema so that UndoThatFailsHalfwayChangesNothing can rebuild just the dispenser
// table with the right types for the store kind.
std::string DispenserTable(StoreKind kind) {
  return kind == StoreKind::Tds ? kServerDispenserTable : kDispenserTable;
}

// The two CREATE statements are joined into one script, which SqliteExec runs in one call.
std::string Schema(StoreKind kind) {
  return (kind == StoreKind::Tds ? kServerFloatTable : kFloatTable) + DispenserTable(kind);
}

// The times of the dispenser rows of a day; on the server they carry the
// fractions of a second a datetime keeps (1/300 s).
struct DispenserTimes {
  // The times of the three dispenser rows each seeded day gets; third is the last moment of the
  // day the store can hold.
  const char* first;
  const char* second;
  const char* third;
};

// At the server's 1/300 s tick, 23:59:59.997 is the last datetime before midnight and .003 is a
// kept fraction. SQLite keeps the text as written, so whole seconds are enough there.
DispenserTimes TimesOf(StoreKind kind) {
  if (kind == StoreKind::Tds) return {"00:00:00", "12:34:56.003", "23:59:59.997"};
  return {"00:00:00", "12:34:56", "23:59:59"};
}

// Two float rows and three dispenser rows for one day. The first float row fills every column
// (blob 00FF7F80, real 0.1). The second has a doubled quote, an empty blob and NULLs. The
// dispenser rows are one full row, one with NULLs and empty text, and one with a negative amount.
// `day` goes into the float's day column; `day_dashed` begins each datetime literal.
std::string FloatRows(const std::string& day, const std::string& day_dashed,
                      const DispenserTimes& times) {
  return "INSERT INTO 元金管理テーブル VALUES ('" + day +
         "', 50000.25, '山田 太郎',"
         " '" +
         day_dashed +
         " 09:15:30.123', x'00FF7F80', 0.1, 1);"
         "INSERT INTO 元金管理テーブル VALUES ('" +
         day +
         "', 1000, 'O''Brien', NULL, x'', NULL,"
         " NULL);"
         "INSERT INTO 自動釣銭機テーブル VALUES ('" +
         day_dashed + " " + times.first +
         "', 1000, '千円札',"
         " '釣銭機１号', x'0102');"
         "INSERT INTO 自動釣銭機テーブル VALUES ('" +
         day_dashed + " " + times.second +
         "', NULL, NULL, '',"
         " NULL);"
         "INSERT INTO 自動釣銭機テーブル VALUES ('" +
         day_dashed + " " + times.third + "', -5, 'A', 'x', x'00');";
}

// Rows of the day before, the day itself and the day after.
std::string SeedAround(platform::DateTime day, StoreKind kind) {
  // For kToday this makes 6 float rows and 9 dispenser rows, of which 2 and 3 are 1 May's. That is
  // why the first test expects 6 float rows before the release, 4 after it, and 6 dispenser rows
  // after it.
  std::string sql;
  for (int offset : {-1, 0, 1}) {
    // The offset is added to the time point before splitting, so offset -1 from 2024-05-01 gives
    // 2024-04-30 with no month arithmetic here.
    platform::CivilTime c = platform::Split(day + std::chrono::days(offset));
    char slash[16], dash[16];
    // Zero-padded to match the release's literal '2024/05/01': slashes for the float's day column,
    // dashes for datetime values.
    std::snprintf(slash, sizeof slash, "%04d/%02u/%02u", c.year, c.month, c.day);
    std::snprintf(dash, sizeof dash, "%04d-%02u-%02u", c.year, c.month, c.day);
    sql += FloatRows(slash, dash, TimesOf(kind));
  }
  return sql;
}

// A table as SQLite stores it: each value with its storage type, reals with
// every digit, blobs in hex; rows sorted.
Table Dump(const fs::path& file, const std::string& table) {
  // Reads the SQLite file directly, not through the release's connection, so the dump shows each
  // value's storage class as stored.
  sqlite3* db = nullptr;
  sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  sqlite3_stmt* statement = nullptr;
  std::string sql = "SELECT * FROM " + table;
  // A failed prepare, such as on a dropped table, throws with SQLite's message, so a test reports
  // the error instead of comparing an empty table.
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
    std::string message = sqlite3_errmsg(db);
    sqlite3_close(db);
    throw std::runtime_error(message);
  }
  Table rows;
  while (sqlite3_step(statement) == SQLITE_ROW) {
    // Each row gets its columns in table order; rows are compared only after the sort at the end.
    auto& row = rows.emplace_back();
    for (int c = 0; c < sqlite3_column_count(statement); ++c) {
      char text[64];
      switch (sqlite3_column_type(statement, c)) {
        case SQLITE_INTEGER:
          row.push_back("integer " + std::to_string(sqlite3_column_int64(statement, c)));
          break;
        case SQLITE_FLOAT:
          // %.17g prints enough digits for a double to round-trip, so 0.1 shows as
          // 0.10000000000000001 and any drift in the last bit gives a different string.
          std::snprintf(text, sizeof text, "real %.17g", sqlite3_column_double(statement, c));
          row.push_back(text);
          break;
        // Taken with its byte count, so empty text becomes "text " and stays distinct from "null".
        case SQLITE_TEXT:
          row.push_back(
              "text " +
              std::string(reinterpret_cast<const char*>(sqlite3_column_text(statement, c)),
                          static_cast<std::size_t>(sqlite3_column_bytes(statement, c))));
          break;
        // Two uppercase hex digits per byte: x'00FF7F80' becomes "blob 00FF7F80", and an empty
        // blob becomes "blob ", which differs from null.
        case SQLITE_BLOB: {
          std::string hex = "blob ";
          auto* bytes = static_cast<const unsigned char*>(sqlite3_column_blob(statement, c));
          for (int i = 0; i < sqlite3_column_bytes(statement, c); ++i) {
            std::snprintf(text, sizeof text, "%02X", bytes[i]);
            hex += text;
          }
          row.push_back(hex);
          break;
        }
        // NULL lands here, so a value that comes back as NULL matches only a NULL.
        default:
          row.push_back("null");
      }
    }
  }
  sqlite3_finalize(statement);
  sqlite3_close(db);
  // Sorting makes the comparison independent of rowid order, since rows that an undo inserts again
  // need not keep their old places.
  std::sort(rows.begin(), rows.end());
  return rows;
}

// Names the instantiated tests. Local breaks out of the switch and takes the return after it.
std::string KindName(const ::testing::TestParamInfo<StoreKind>& info) {
  switch (info.param) {
    case StoreKind::Tds:
      return "InStoreThroughFreeTds";
    case StoreKind::SqliteSource:
      return "InStoreSqliteDataSource";
    case StoreKind::Local:
      break;
  }
  return "LocalDatabase";
}

// The float tables of a shop, where the release finds them, and the common
// state as the start-up leaves it for that kind of shop.
class Store {
 public:
  // Puts file_ where the release will read it: the server's catalog file, an SQLite file
  // registered as an ODBC data source, or the local database file. The schema is then created in
  // that file.
  explicit Store(StoreKind kind) : kind_(kind) {
    switch (kind) {
      case StoreKind::Tds:
        server_ = std::make_unique<testing::TdsServer>(dir_ / "server");
        file_ = server_->Catalog("borkelSQL");
        address_ = server_->address();
        break;
      case StoreKind::SqliteSource:
        file_ = dir_ / "instore.sqlite";
        odbc_.AddSqliteSource("JOURNALSV", file_);
        address_ = "JOURNALSV";
        break;
      case StoreKind::Local:
        file_ = testing::LocalDatabaseFile();
        fs::create_directories(file_.parent_path());
        // The local file is removed first so rows or tables left by an earlier test cannot remain;
        // CREATE TABLE would fail on a leftover table.
        fs::remove(file_);
        break;
    }
    testing::SqliteExec(file_, Schema(kind));
  }

  // SvDb and CnMsde as the start-up leaves them.
  void StartUp() const {
    // For Local the address is empty, so SvDb stays empty and CnMsde stays unopened, which makes
    // the release use the local database.
    ResetState();
    CommonState& s = State();
    s.InStoreChecked = true;
    s.SvDb = address_;
    if (!address_.empty()) {
      s.CnMsde.Open(InStoreConnectionString(address_));
      // A client-side cursor, set as the start-up sets it.
      s.CnMsde.SetCursorLocation(platform::db::adUseClient);
    }
  }

  const fs::path& file() const { return file_; }
  const std::string& address() const { return address_; }
  // Zero when there is no server; only the Tds branch of the kill test uses it.
  int server_port() const { return server_ ? server_->port() : 0; }
  StoreKind kind() const { return kind_; }

 private:
  StoreKind kind_;
  // Holds the server's files and the SQLite data source file.
  testing::TempDir dir_;
  // The odbc.ini in which the SQLite data source is registered.
  testing::OdbcIni odbc_;
  // Declared after dir_ and odbc_, so the server is destroyed before the folder and odbc.ini it
  // uses.
  std::unique_ptr<testing::TdsServer> server_;
  fs::path file_;
  std::string address_;
};

class ReleaseJournalTest : public ::testing::TestWithParam<StoreKind> {
 protected:
  // The members folder_, exe_name_ and clock_ already exist when SetUp runs, so the program
  // folder, the name "Kelvar" and 10:00 are in place. The tables are created, then seeded, and
  // only then is the connection opened.
  void SetUp() override {
    store_ = std::make_unique<Store>(GetParam());
    testing::SqliteExec(store_->file(), SeedAround(kToday, GetParam()));
    store_->StartUp();
  }
  // Clears the common state so the next test starts as before any start-up.
  void TearDown() override { ResetState(); }

  Table Float() const { return Dump(store_->file(), "元金管理テーブル"); }
  Table Dispenser() const { return Dump(store_->file(), "自動釣銭機テーブル"); }
  // The messages of err.log in the program folder; a successful run must leave none.
  std::vector<std::string> Log() const {
    return testing::ErrLogMessages(platform::ProgramFolder());
  }
  // The one entry of a fresh journal.
  JournalEntry OnlyEntry() const {
    // A non-fatal failure and an empty entry are used because ASSERT cannot be used in a function
    // that returns a value; the caller's own checks then fail too.
    JournalListing listing = ReleaseJournalList();
    EXPECT_EQ(listing.result, 0) << listing.message;
    if (listing.entries.size() != 1) {
      ADD_FAILURE() << JournalListText(listing.entries);
      return {};
    }
    return listing.entries[0];
  }

  testing::ProgramFolder folder_;
  std::unique_ptr<Store> store_;
  testing::ExecutableName exe_name_{"Kelvar"};
  // The journal records this time, hence "2024-05-01 10:00:00" in the first test.
  testing::PinnedClock clock_{[] { return kToday + std::chrono::hours(10); }};
};

TEST_P(ReleaseJournalTest, ReleaseThenUndoGivesTheRowsBackColumnByColumn) {
  const Table float_before = Float(), dispenser_before = Dispenser();
  // Two float rows on each of the three seeded days.
  ASSERT_EQ(float_before.size(), 6u);

  ASSERT_EQ(CollectMain().ToInt32(), 0) << ::testing::PrintToString(Log());
  EXPECT_EQ(Float().size(), 4u);
  EXPECT_EQ(Dispenser().size(), 6u);

  JournalEntry entry = OnlyEntry();
  EXPECT_EQ(entry.kind, kReleaseEntry);
  EXPECT_EQ(entry.time, "2024-05-01 10:00:00");
  EXPECT_EQ(entry.program, "Kelvar");
  EXPECT_FALSE(entry.operator_name.empty());
  EXPECT_FALSE(entry.computer.empty());
  if (GetParam() == StoreKind::Local) {
    EXPECT_EQ(entry.connection.kind, kLocalConnection);
    // The local entry keeps an address that MapPath turns back into the database file's path.
    EXPECT_EQ(platform::MapPath(entry.connection.address), store_->file().string());
  } else {
    EXPECT_EQ(entry.connection.kind, kInStoreConnection);
    EXPECT_EQ(entry.connection.address, store_->address());
    EXPECT_EQ(entry.connection.catalog, "borkelSQL");
  }
  ASSERT_EQ(entry.parts.size(), 2u);
  EXPECT_EQ(entry.parts[0].table, "元金管理テーブル");
  // The statement is kept as it ran, and each part's row count matches FloatRows' rows per day: 2
  // float and 3 dispenser.
  EXPECT_EQ(entry.parts[0].statement, "Delete From 元金管理テーブル where 登録日 = '2024/05/01'");
  EXPECT_EQ(entry.parts[0].row_count, 2);
  EXPECT_EQ(entry.parts[1].table, "自動釣銭機テーブル");
  EXPECT_EQ(entry.parts[1].row_count, 3);
  for (const JournalPart& p : entry.parts) EXPECT_EQ(p.state, kDeleted);

  // The journal keeps each column's name, type and value.
  JournalEntryView shown = ReleaseJournalShow(entry.id);
  ASSERT_EQ(shown.result, 0) << shown.message;
  // Part 0 is the float table: 7 columns as in the schema, with the money column at index 1.
  const platform::db::ExactRows& rows = shown.entry.parts[0].rows;
  ASSERT_EQ(rows.columns.size(), 7u);
  EXPECT_EQ(rows.columns[1].name, "元金");
  EXPECT_FALSE(rows.columns[1].type_name.empty());
  std::string text = JournalEntryText(shown.entry);
  // The entry's text doubles quotes as in SQL, writes blobs as 0x hex and writes NULL bare.
  EXPECT_NE(text.find("担当者='山田 太郎'"), std::string::npos) << text;
  EXPECT_NE(text.find("担当者='O''Brien'"), std::string::npos) << text;
  EXPECT_NE(text.find("印影=0x00FF7F80"), std::string::npos) << text;
  EXPECT_NE(text.find("登録時刻=NULL"), std::string::npos) << text;
  // Only the server gives each value its own type name, and the dispenser times come back with
  // their exact fractions.
  if (GetParam() == StoreKind::Tds) {
    // As the server sends them: the day as char(10), money with its four
    // places, datetimes with their fraction of a second.
    for (const char* shown : {"登録日='2024/05/01' (char)", "元金='50000.2500' (money)",
                              "登録時刻='2024-05-01 09:15:30.123' (datetime)",
                              "登録日='2024-05-01 12:34:56.003' (datetime)",
                              "登録日='2024-05-01 23:59:59.997' (datetime)", "係数=0.1 (float)"}) {
      EXPECT_NE(text.find(shown), std::string::npos) << shown << "\n" << text;
    }
  }

  struct stat st {};
  ASSERT_EQ(::stat(ReleaseJournalPath().c_str(), &st), 0);
  // The journal file must be readable and writable by its owner only.
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  UndoResult undo = ReleaseUndo(entry.id);
  ASSERT_EQ(undo.outcome, UndoOutcome::Restored) << undo.message;
  // Compared with the dumps from before the release, so any change of a value's storage class,
  // digits or bytes fails the test.
  EXPECT_EQ(Float(), float_before);
  EXPECT_EQ(Dispenser(), dispenser_before);
  EXPECT_EQ(Log(), std::vector<std::string>{});

  // The undo is recorded; a second one is refused and changes nothing.
  JournalListing listing = ReleaseJournalList();
  // The release entry comes first and the undo entry second; the undo entry itself cannot be
  // undone.
  ASSERT_EQ(listing.entries.size(), 2u);
  EXPECT_EQ(listing.entries[0].undone_by, undo.undo_entry);
  EXPECT_EQ(listing.entries[1].kind, kUndoEntry);
  EXPECT_EQ(listing.entries[1].of_entry, entry.id);
  EXPECT_EQ(ReleaseUndo(entry.id).outcome, UndoOutcome::AlreadyUndone);
  EXPECT_EQ(ReleaseUndo(undo.undo_entry).outcome, UndoOutcome::NotUndoable);
  EXPECT_EQ(Float(), float_before);
}

TEST_P(ReleaseJournalTest, ReleaseWhoseJournalCannotBeWrittenDeletesNothing) {
  // Capture-free lambdas convert to the plain function pointer in each case.
  struct Case {
    const char* what;
    void (*arrange)(const fs::path& journal);
  } cases[] = {
      {"a folder where the file should be",
       [](const fs::path& journal) { fs::create_directories(journal); }},
      {"a file that is no database",
       [](const fs::path& journal) { testing::WriteFileBytes(journal, std::string(4096, 'x')); }},
      {"a journal the user may not write",
       [](const fs::path& journal) {
         { ReleaseJournal created(journal.string()); }
         // Constructing and destroying a ReleaseJournal leaves a valid journal file, which is then
         // made read-only for its owner.
         fs::permissions(journal, fs::perms::owner_read);
       }},
  };
  const Table float_before = Float(), dispenser_before = Dispenser();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // remove_all, because the first case leaves a directory. The err log is removed so that each
    // case counts only its own line.
    fs::remove_all(ReleaseJournalPath());
    testing::RemoveErrLog(platform::ProgramFolder());
    c.arrange(ReleaseJournalPath());

    {
      // The scope covers only the release, so the checks and the next case's setup run outside it.
      testing::WithoutFileModeOverride as_shop_user;
      EXPECT_EQ(CollectMain().ToInt32(), -1);
    }
    EXPECT_EQ(Float(), float_before);
    EXPECT_EQ(Dispenser(), dispenser_before);
    auto log = Log();
    ASSERT_EQ(log.size(), 1u) << ::testing::PrintToString(log);
    // rfind(..., 0) == 0 tests that the line starts with the program, the function and the
    // message.
    EXPECT_EQ(
        log[0].rfind("Kelvar(CollectMain):削除前の記録を書き込めないため、削除を中止しました(", 0),
        0u)
        << log[0];
    const std::string s2 = "Delete From 元金管理テーブル where 登録日 = ''2024/05/01''";
    // Tests that the line ends with the float delete, its quotes doubled by the logger; sizes are
    // UTF-8 byte counts on both sides.
    EXPECT_EQ(log[0].substr(log[0].size() - s2.size()), s2) << log[0];
  }
  // No transaction was left open: the next release deletes.
  fs::remove_all(ReleaseJournalPath());
  // Succeeding here and leaving 4 float rows shows that none of the failed runs left a transaction
  // or lock behind.
  EXPECT_EQ(CollectMain().ToInt32(), 0);
  EXPECT_EQ(Float().size(), 4u);
}

TEST_P(ReleaseJournalTest, ReleaseKilledBetweenJournalAndDeleteHasNothingToUndo) {
  const Table float_before = Float();
  // Empty for Local, so the child gets no address and releases locally.
  std::string address = store_->address();
  // The release's delete must wait: on an SQLite file for a writer that holds
  // the file; on the server (whose SQLite refuses a waiting delete at once)
  // on its way there.
  sqlite3* holder = nullptr;
  std::unique_ptr<testing::TcpRelay> relay;
  if (GetParam() == StoreKind::Tds) {
    relay = std::make_unique<testing::TcpRelay>(store_->server_port());
    // The child connects through the relay, which stops forwarding once the UTF-16LE bytes of
    // "Delete From" pass. TDS sends SQL text in that encoding.
    relay->HoldWhenSent(testing::Utf16Le("Delete From"));
    address = relay->address();
  } else {
    ASSERT_EQ(sqlite3_open(store_->file().c_str(), &holder), SQLITE_OK);
    // BEGIN IMMEDIATE takes the write lock, so the child's delete waits while its select still
    // reads the rows.
    ASSERT_EQ(sqlite3_exec(holder, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
  }

  // The arguments release_child expects: folder, year, month, day, then the address if there is
  // one.
  std::vector<std::string> args = {platform::ProgramFolder(), "2024", "5", "1"};
  if (!address.empty()) args.push_back(address);
  auto child =
      std::make_unique<testing::ChildProcess>(fs::path(VARNEL_BIN_DIR) / "release_child", args);
  // Wait until the child has journaled the rows of its first delete.
  bool journaled = false;
  // At most 300 polls of 50 ms, about 15 s. Each poll also fails at once if the child has already
  // ended, reporting its status and the log.
  for (int i = 0; i < 300 && !journaled; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    JournalListing listing = ReleaseJournalList();
    journaled = listing.entries.size() == 1 && !listing.entries[0].parts.empty();
    ASSERT_FALSE(child->WaitEnded(std::chrono::milliseconds(0)))
        << "the release ended with status " << child->status() << ": "
        << ::testing::PrintToString(Log());
  }
  ASSERT_TRUE(journaled);
  if (relay) {
    // On the server, also wait up to 5 s for the relay to hold the delete, so the kill lands after
    // the delete was sent but before it arrives.
    for (int i = 0; i < 100 && !relay->Holding(); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_TRUE(relay->Holding());
  }
  ::kill(child->pid(), SIGKILL);
  ASSERT_TRUE(child->WaitEnded());
  child.reset();
  if (holder != nullptr) {
    // The lock is released only after the child is gone, so nothing can still run its delete.
    sqlite3_exec(holder, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(holder);
  }

  EXPECT_EQ(Float(), float_before);
  JournalEntry entry = OnlyEntry();
  ASSERT_EQ(entry.parts.size(), 1u);
  // The part was journaled but its delete never confirmed; the float table is unchanged.
  EXPECT_EQ(entry.parts[0].state, kJournaled);
  EXPECT_NE(EntryStatus(entry).find("not confirmed"), std::string::npos);

  UndoResult undo = ReleaseUndo(entry.id);
  // The undo finds the journaled rows still in their table, restores nothing and marks the part
  // kNotDeleted.
  EXPECT_EQ(undo.outcome, UndoOutcome::NothingToUndo) << undo.message;
  EXPECT_NE(undo.message.find("still in their tables"), std::string::npos) << undo.message;
  ASSERT_EQ(undo.tables.size(), 1u);
  EXPECT_TRUE(undo.tables[0].still_there);
  EXPECT_EQ(Float(), float_before);
  EXPECT_EQ(OnlyEntry().parts[0].state, kNotDeleted);

  // The release runs again normally afterwards.
  EXPECT_EQ(CollectMain().ToInt32(), 0);
  EXPECT_EQ(Float().size(), 4u);
}

TEST_P(ReleaseJournalTest, UndoRefusesWhenTheDayIsRegisteredAgainUnlessReplaceIsAsked) {
  const Table float_before = Float(), dispenser_before = Dispenser();
  ASSERT_EQ(CollectMain().ToInt32(), 0);
  // The release's entry id, used by every undo below.
  const long long release = OnlyEntry().id;
  // The float is registered again after the release.
  testing::SqliteExec(store_->file(),
                      "INSERT INTO 元金管理テーブル VALUES ('2024/05/01', 30000, '再登録', NULL,"
                      " NULL, NULL, 2);");
  const Table float_again = Float(), dispenser_after = Dispenser();

  // Without replace, the row registered again on 1 May blocks the undo, both in the plan and in
  // the undo itself.
  UndoPlan refused_plan = PlanReleaseUndo(release);
  EXPECT_EQ(refused_plan.outcome, UndoOutcome::Refused) << refused_plan.message;
  UndoResult refused = ReleaseUndo(release);
  EXPECT_EQ(refused.outcome, UndoOutcome::Refused) << refused.message;
  EXPECT_FALSE(refused.changed_since_plan);
  for (const std::string& message : {refused_plan.message, refused.message}) {
    EXPECT_NE(message.find("元金管理テーブル already holds 1 row of 2024/05/01"), std::string::npos)
        << message;
  }
  // With replace, the plan brings back 2 float rows and removes the 1 present one; the dispenser
  // has none in the way. Planning changes no table and journals nothing.
  UndoPlan ready = PlanReleaseUndo(release, {.replace = true});
  EXPECT_EQ(ready.outcome, UndoOutcome::Ready) << ready.message;
  ASSERT_EQ(ready.tables.size(), 2u);
  EXPECT_EQ(ready.tables[0].back.rows.size(), 2u);
  EXPECT_EQ(ready.tables[0].present.rows.size(), 1u);
  EXPECT_EQ(ready.tables[1].present.rows.size(), 0u);
  EXPECT_EQ(Float(), float_again);
  EXPECT_EQ(Dispenser(), dispenser_after);
  EXPECT_EQ(ReleaseJournalList().entries.size(), 1u);

  // The re-registered row is removed and the 2 released rows are inserted, giving the tables as
  // they were before the release.
  UndoResult replaced = ReleaseUndo(release, {.replace = true});
  ASSERT_EQ(replaced.outcome, UndoOutcome::Restored) << replaced.message;
  EXPECT_EQ(Float(), float_before);
  EXPECT_EQ(Dispenser(), dispenser_before);
  ASSERT_EQ(replaced.tables.size(), 2u);
  EXPECT_EQ(replaced.tables[0].removed, 1);
  EXPECT_EQ(replaced.tables[0].inserted, 2);
  EXPECT_EQ(replaced.tables[1].removed, 0);

  // The removed registration is journaled like a release, and can be seen.
  JournalEntryView removal = ReleaseJournalShow(replaced.replace_entry);
  // The removed row is journaled in a kReplaceEntry that points at the release.
  ASSERT_EQ(removal.result, 0) << removal.message;
  EXPECT_EQ(removal.entry.kind, kReplaceEntry);
  EXPECT_EQ(removal.entry.of_entry, release);
  ASSERT_EQ(removal.entry.parts.size(), 1u);
  EXPECT_EQ(removal.entry.parts[0].state, kDeleted);
  EXPECT_NE(JournalEntryText(removal.entry).find("担当者='再登録'"), std::string::npos);

  // After a replace the release is undone, so asking again gives AlreadyUndone.
  EXPECT_EQ(ReleaseUndo(release, {.replace = true}).outcome, UndoOutcome::AlreadyUndone);
  EXPECT_EQ(Float(), float_before);
}

TEST_P(ReleaseJournalTest, UndoThatFailsHalfwayChangesNothing) {
  const Table float_before = Float();
  ASSERT_EQ(CollectMain().ToInt32(), 0);
  const long long release = OnlyEntry().id;
  testing::SqliteExec(store_->file(),
                      "INSERT INTO 元金管理テーブル VALUES ('2024/05/01', 30000, '再登録', NULL,"
                      " NULL, NULL, 2);");
  const Table float_again = Float();
  // The dispenser's rows cannot go back: their table lost columns.
  testing::SqliteExec(store_->file(),
                      "DROP TABLE 自動釣銭機テーブル;"
                      "CREATE TABLE 自動釣銭機テーブル (登録日 datetime, 金額 int);");

  UndoResult failed = ReleaseUndo(release, {.replace = true});
  EXPECT_EQ(failed.outcome, UndoOutcome::Failed) << failed.message;
  // The whole undo was rolled back: the re-registered row is back and the released rows are still
  // absent; the rebuilt dispenser table stays empty.
  EXPECT_EQ(Float(), float_again) << "the removal and the first table's rows are rolled back";
  EXPECT_TRUE(Dispenser().empty());
  auto log = Log();
  ASSERT_EQ(log.size(), 1u) << ::testing::PrintToString(log);
  EXPECT_EQ(log[0].rfind("Kelvar(ReleaseUndo):", 0), 0u) << log[0];
  EXPECT_NE(log[0].find("INSERT INTO 自動釣銭機テーブル"), std::string::npos) << log[0];
  // The failure is journaled as a replace entry whose part is kFailed; the release is not marked
  // undone.
  JournalListing listing = ReleaseJournalList();
  ASSERT_EQ(listing.entries.size(), 2u);
  EXPECT_EQ(listing.entries[0].undone_by, 0);
  EXPECT_EQ(listing.entries[1].kind, kReplaceEntry);
  EXPECT_EQ(listing.entries[1].parts[0].state, kFailed);

  // Mended, the same undo goes through.
  testing::SqliteExec(store_->file(),
                      "DROP TABLE 自動釣銭機テーブル;" + DispenserTable(GetParam()));
  UndoResult restored = ReleaseUndo(release, {.replace = true});
  EXPECT_EQ(restored.outcome, UndoOutcome::Restored) << restored.message;
  EXPECT_EQ(Float(), float_before);
  EXPECT_EQ(Dispenser().size(), 3u);
}

// The undo applies the plan the operator confirmed, or nothing: a row
// registered or removed between the question and the answer stops it.
TEST_P(ReleaseJournalTest, UndoRefusesWhenTheTablesChangedAfterItsPlan) {
  const Table float_before = Float();
  ASSERT_EQ(CollectMain().ToInt32(), 0);
  const long long release = OnlyEntry().id;
  const std::string registration =
      "INSERT INTO 元金管理テーブル VALUES ('2024/05/01', 30000, '再登録', NULL, NULL, NULL, 2);";
  // registered_before puts the re-registered row back before planning, replace is the planning
  // option, change runs between plan and apply, and said is the expected message.
  struct Case {
    const char* what;
    bool registered_before;  // the float is registered again before the plan
    bool replace;
    std::string change;  // between the plan and its apply
    const char* said;
  } cases[] = {
      {"a row registered", false, false, registration,
       "元金管理テーブル now holds 1 row of 2024/05/01, not 0 as when the undo was planned"},
      {"the row in the way removed", true, true, "DELETE FROM 元金管理テーブル WHERE 区分 = 2;",
       "元金管理テーブル now holds 0 rows of 2024/05/01, not 1 as when the undo was planned"},
      {"the row in the way changed", true, true,
       "UPDATE 元金管理テーブル SET 元金 = 40000 WHERE 区分 = 2;",
       "元金管理テーブル now holds other rows of 2024/05/01 than when the undo was planned"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts without the re-registered row; it alone has the value 2 in that column, as
    // the seeded rows hold 1 or NULL.
    testing::SqliteExec(store_->file(), "DELETE FROM 元金管理テーブル WHERE 区分 = 2;");
    if (c.registered_before) testing::SqliteExec(store_->file(), registration);
    UndoPlan plan = PlanReleaseUndo(release, {.replace = c.replace});
    ASSERT_EQ(plan.outcome, UndoOutcome::Ready) << plan.message;
    testing::SqliteExec(store_->file(), c.change);
    const Table float_changed = Float(), dispenser_changed = Dispenser();

    // The three cases change the day's row count from 0 to 1, from 1 to 0, or keep the count and
    // change a value; each must be refused before anything is written.
    UndoResult refused = ApplyReleaseUndo(plan);
    EXPECT_EQ(refused.outcome, UndoOutcome::Refused) << refused.message;
    EXPECT_TRUE(refused.changed_since_plan);
    EXPECT_NE(refused.message.find(c.said), std::string::npos) << refused.message;
    EXPECT_NE(refused.message.find("Nothing was changed."), std::string::npos) << refused.message;
    EXPECT_EQ(Float(), float_changed);
    EXPECT_EQ(Dispenser(), dispenser_changed);
    // Only the release entry exists, so nothing about a refused apply is journaled.
    EXPECT_EQ(ReleaseJournalList().entries.size(), 1u) << "nothing journaled";
    EXPECT_EQ(Log(), std::vector<std::string>{});
  }

  // Planned again on the tables as they are, the undo goes through.
  testing::SqliteExec(store_->file(), "DELETE FROM 元金管理テーブル WHERE 区分 = 2;");
  // With the re-registered row gone, a plan without replace is enough.
  const UndoPlan plan = PlanReleaseUndo(release);
  UndoResult restored = ApplyReleaseUndo(plan);
  EXPECT_EQ(restored.outcome, UndoOutcome::Restored) << restored.message;
  EXPECT_EQ(Float(), float_before);
  // A plan answered twice is applied once.
  EXPECT_EQ(ApplyReleaseUndo(plan).outcome, UndoOutcome::AlreadyUndone);
  EXPECT_EQ(Float(), float_before);
}

// Each ReleaseJournalTest test runs on all three stores, named by KindName.
INSTANTIATE_TEST_SUITE_P(Stores, ReleaseJournalTest,
                         ::testing::Values(StoreKind::Tds, StoreKind::SqliteSource,
                                           StoreKind::Local),
                         KindName);

// The journal's own upkeep and listing, on the local database.
class JournalUpkeepTest : public ::testing::Test {
 protected:
  void TearDown() override { ResetState(); }
  // A release on `day` at 10:00, with rows around that day.
  void ReleaseOn(platform::DateTime day) {
    platform::SetClock([day] { return day + std::chrono::hours(10); });
    testing::SqliteExec(store_.file(),
                        "DELETE FROM 元金管理テーブル; DELETE FROM 自動釣銭機テーブル;" +
                            SeedAround(day, StoreKind::Local));
    store_.StartUp();
    ASSERT_EQ(CollectMain().ToInt32(), 0);
  }
  // The time of each listed entry; with `days`, ReleaseJournalList limits the listing.
  std::vector<std::string> Times(std::optional<int> days = std::nullopt) {
    std::vector<std::string> times;
    for (const JournalEntry& e : ReleaseJournalList(days).entries) times.push_back(e.time);
    return times;
  }

  testing::ProgramFolder folder_;
  // A local store for every test in the suite, built with the fixture.
  Store store_{StoreKind::Local};
  testing::ExecutableName exe_name_{"Kelvar"};
  // Left at its default; ReleaseOn sets the clock itself.
  testing::PinnedClock clock_;
};

// The entry of the first release is 399, 401, 4 or 6 days old when the second release runs. With
// the key missing, 399 days is kept and 401 is not; with "5", 4 is kept and 6 is not; "0" keeps
// 399.
TEST_F(JournalUpkeepTest, EntriesOlderThanKeepDaysGoAtTheNextRelease) {
  struct Case {
    const char* keep_days;  // "" when the key is missing
    int days_later;
    bool kept;
  } cases[] = {
      {"", 399, true}, {"", 401, false}, {"5", 4, true}, {"5", 6, false}, {"0", 399, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("KeepDays=") + c.keep_days + ", " + std::to_string(c.days_later));
    // The journal and the ini file are removed each time, so every case starts with a single entry
    // and only its own key.
    fs::remove(ReleaseJournalPath());
    fs::remove(platform::ProgramFolder() + "/BrontalPro.ini");
    // An empty keep_days writes no key, which leaves the key missing.
    if (*c.keep_days) {
      platform::WritePrivateProfileString("Journal", "KeepDays", c.keep_days,
                                          platform::ProgramFolder() + "/BrontalPro.ini");
    }
    ReleaseOn(kToday);
    ReleaseOn(kToday + std::chrono::days(c.days_later));
    EXPECT_EQ(Times().size(), c.kept ? 2u : 1u);
  }
}

TEST_F(JournalUpkeepTest, ListingByDaysCountsCalendarDays) {
  ReleaseOn(kToday - std::chrono::days(2));
  ReleaseOn(kToday - std::chrono::days(1));
  ReleaseOn(kToday);
  // Entries are listed oldest first. One day gives today only, two give today and yesterday, and
  // zero gives none.
  EXPECT_EQ(Times(), (std::vector<std::string>{"2024-04-29 10:00:00", "2024-04-30 10:00:00",
                                               "2024-05-01 10:00:00"}));
  EXPECT_EQ(Times(1), std::vector<std::string>{"2024-05-01 10:00:00"});
  EXPECT_EQ(Times(2), (std::vector<std::string>{"2024-04-30 10:00:00", "2024-05-01 10:00:00"}));
  EXPECT_EQ(Times(0), std::vector<std::string>{});
}

TEST_F(JournalUpkeepTest, WithoutJournalNothingIsListedOrUndone) {
  EXPECT_EQ(ReleaseJournalList().entries.size(), 0u);
  // With no journal, show fails and undo finds nothing; none of these calls creates the file.
  EXPECT_EQ(ReleaseJournalShow(1).result, -1);
  EXPECT_EQ(ReleaseUndo(1).outcome, UndoOutcome::NotFound);
  EXPECT_FALSE(fs::exists(ReleaseJournalPath()));
  // A release that finds no rows writes no entry.
  platform::SetClock([] { return MakeDateTime(2030, 1, 1, 10); });
  store_.StartUp();
  EXPECT_EQ(CollectMain().ToInt32(), 0);
  EXPECT_FALSE(fs::exists(ReleaseJournalPath()));
}

}  // namespace
}  // namespace varnel
