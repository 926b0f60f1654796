/*
 * Records the current step name for the store's ID in the central processing table. An existing
 * row is updated with the name and the server time; otherwise a row is inserted.
 */
#include "common/db/treat_log_set.h"

#include "common/db/sql_quote.h"
#include "common/log/log.h"
#include "common/state/state.h"
#include "platform/db/recordset.h"
#include "platform/runtime/error.h"

namespace varnel {

std::string TreatLogSet(const std::string& step_name) {
  CommonState& st = State();
  try {
    // TreatName is set before any query, so it holds the step even when the central write fails.
    st.TreatName = step_name;
    const std::string id = SqlQuote(st.KaiinNo);
    const std::string name = SqlQuote(step_name);
    platform::db::Recordset rs = st.CnSql.Execute(
        std::string(" SELECT ") + " *" + " FROM 処理中テーブル" + " WHERE ID='" + id + "'" + " ;");
    std::string sql;
    if (rs.RecordCount() != 0) {
      sql = std::string("update 処理中テーブル set ") + " [ID]='" + id + "'," + " [名称]='" + name +
            "'," + " [開始日時]=getdate()" + " WHERE [ID]='" + id + "'" + " ";
    } else {
      sql = std::string("insert into 処理中テーブル (") + " [ID]," + " 名称," + " 開始日時" +
            " ) VALUES (" + " '" + id + "'," + " '" + name + "'," + " getdate()" + " );";
    }
    st.CnSql.Execute(sql);
  } catch (...) {
    // Errors are only logged, and the logger may itself try to write to CnSql.
    LogError("TreatLogSet", platform::CaughtError().Description());
  }
  return "";
}

}  // namespace varnel
