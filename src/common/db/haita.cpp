/*
 * Reads and writes one process's row of the lock table through the local connection held in
 * State(). Both calls send the same status query, with every name and value passed through
 * SqlQuote. HaitaSet reads first and uses the row count to choose between insert and update. Any
 * failure in either is logged, not thrown, so callers see "0" or nothing changed.
 */
#include "common/db/haita.h"

#include "common/db/sql_quote.h"
#include "common/log/log.h"
#include "common/state/state.h"
#include "platform/db/recordset.h"
#include "platform/runtime/error.h"

namespace varnel {
namespace {

std::string StatusQuery(const std::string& process_name) {
  return std::string(" SELECT ") + " 状況区分" + " FROM 排他テーブル" + " WHERE 処理名='" +
         SqlQuote(process_name) + "'" + " ;";
}

void LogFailure(const char* procedure) {
  LogError(procedure, platform::CaughtError().Description());
}

}  // namespace

std::string HaitaGet(const std::string& process_name) {
  // Stays "0" when the query throws, finds no row, or the column is Null.
  std::string status = "0";
  try {
    platform::db::Recordset rs = State().CnMdb.Execute(StatusQuery(process_name));
    if (rs.RecordCount() > 0 && !rs("状況区分").IsNull()) status = rs("状況区分").ToText();
  } catch (...) {
    LogFailure("HaitaGet");
  }
  return status;
}

void HaitaSet(const std::string& process_name, const std::string& status) {
  try {
    platform::db::Connection& cn = State().CnMdb;
    platform::db::Recordset rs = cn.Execute(StatusQuery(process_name));
    std::string sql;
    // No row yet gives an insert of name and status; any existing row gets its status updated.
    if (rs.RecordCount() == 0) {
      sql = std::string("insert into 排他テーブル (") + " 処理名," + " 状況区分" + " ) VALUES (" +
            " '" + SqlQuote(process_name) + "'," + " '" + SqlQuote(status) + "'" + " );";
    } else {
      sql = std::string("update 排他テーブル set ") + " 状況区分='" + SqlQuote(status) + "'" +
            " WHERE 処理名='" + SqlQuote(process_name) + "'" + " ";
    }
    cn.Execute(sql);
  } catch (...) {
    LogFailure("HaitaSet");
  }
}

}  // namespace varnel
