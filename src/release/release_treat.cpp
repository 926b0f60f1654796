#include "release/release_treat.h"

#include <string>

#include "common/log.h"
#include "common/mdb_connect.h"
#include "common/state.h"
#include "platform/runtime/error.h"
#include "platform/text/clock.h"
#include "platform/text/regional.h"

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

}  // namespace

platform::Variant CollectMain() {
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
  try {
    Recordset rs;
    sql = std::string("select") + " 登録日" + " From 元金管理テーブル" + " where" + " 登録日 = '" +
          DateText() + "'";
    rs = Target().Execute(sql);
    if (rs.RecordCount() > 0) {
      sql = std::string("Delete") + " From 元金管理テーブル" + " where" + " 登録日 = '" +
            DateText() + "'";
      rs = Target().Execute(sql);
    }
    sql = std::string("select") + " 登録日" + " From 自動釣銭機テーブル" + " where" +
          " convert(char(10),登録日,111) = '" + DateText() + "'";
    rs = Target().Execute(sql);
    if (rs.RecordCount() > 0) {
      sql = std::string("Delete") + " From 自動釣銭機テーブル" + " where" +
            " convert(char(10),登録日,111) = '" + DateText() + "'";
      rs = Target().Execute(sql);
    }
    rs = Recordset();
    close_local();
    return platform::Variant(0);
  } catch (...) {
    std::string description = platform::CaughtError().Description();
    close_local();
    LogError("CollectMain", description + sql);
    return platform::Variant(-1);
  }
}

}  // namespace varnel
