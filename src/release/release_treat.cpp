#include "release/release_treat.h"

#include <memory>
#include <optional>
#include <string>

#include "access/access_lib.h"
#include "common/db/in_store_connection.h"
#include "common/db/mdb_connect.h"
#include "common/log/log.h"
#include "common/state/operation_lock.h"
#include "common/state/state.h"
#include "platform/runtime/error.h"
#include "platform/text/clock.h"
#include "platform/text/regional.h"
#include "release/float_statements.h"
#include "release/journaled_delete.h"

namespace varnel {
namespace {

using platform::db::Connection;
using platform::db::Recordset;

// Read afresh for every statement, so a run across midnight uses the new day.
std::string DateText() { return platform::FormatShortDate(platform::Now()); }

Connection& Target() {
  CommonState& s = State();
  return s.SvDb.empty() ? s.CnMdb : s.CnMsde;
}

// The connection Target() stands for, as the journal names it.
JournalConnection TargetDescription() {
  CommonState& s = State();
  if (!s.SvDb.empty()) {
    return {std::string(kInStoreConnection), s.SvDb, kInStoreCatalog};
  }
  std::string file = kDefaultMdbPath;
  try {
    file = MdbPathGet("");
  } catch (...) {
  }
  return {std::string(kLocalConnection), file, ""};
}

}  // namespace

platform::Variant CollectMain() {
  std::optional<OperationLock> lock;
  try {
    lock.emplace(kReleaseLock);
  } catch (...) {
    LogError("CollectMain", platform::CaughtError().Description());
    return platform::Variant(-1);
  }
  CommonState& s = State();
  // A shop without an in-store server keeps its float tables in the local
  // database, which the start-up has closed again: open it for the release.
  // Only when the start-up found that the shop has none: after an earlier
  // failure SvDb is empty too, and the statements must then fail on the
  // closed connection rather than delete local rows.
  bool opened_local = false;
  if (s.SvDb.empty() && s.InStoreChecked && s.CnMdb.State() != platform::db::adStateOpen) {
    opened_local = MdbConnect().ToInt16() == 0;
  }
  auto close_local = [&] {
    if (!opened_local) return;
    try {
      s.CnMdb.Close();
    } catch (...) {
    }
  };

  std::string sql;
  std::unique_ptr<ReleaseJournal> journal;  // opened at the first delete
  JournalEntry entry;
  try {
    Recordset rs;
    for (const char* table : {kFloatTable, kDispenserTable}) {
      sql = FloatQuery(table, DateText());
      rs = Target().Execute(sql);
      if (rs.RecordCount() <= 0) continue;
      // The delete and the select that journals its rows share one date.
      const std::string day = DateText();
      sql = FloatDelete(table, day);
      if (!journal) {
        journal = OpenReleaseJournal();
        entry = NewJournalEntry(kReleaseEntry, TargetDescription());
      }
      ServerTransaction transaction(Target());
      sql = FloatRowsQuery(table, day);
      platform::db::ExactRows rows = Target().ExecuteExact(sql);
      JournalPart part =
          RecordThenDelete(*journal, entry, Target(), table, day, std::move(rows), sql);
      transaction.Commit();
      MarkPart(*journal, part, kDeleted);
    }
    rs = Recordset();
    close_local();
    return platform::Variant(0);
  } catch (const JournalUnwritable& failure) {
    close_local();
    LogError("CollectMain",
             "削除前の記録を書き込めないため、削除を中止しました(" + failure.reason + ")" + sql);
    return platform::Variant(-1);
  } catch (...) {
    std::string description = platform::CaughtError().Description();
    close_local();
    LogError("CollectMain", description + sql);
    return platform::Variant(-1);
  }
}

}  // namespace varnel
