#include "common/verup/ver_up_kanri_check.h"

#include "common/log/log.h"
#include "common/state/state.h"
#include "common/verup/ver_up_row.h"
#include "platform/db/recordset.h"
#include "platform/runtime/error.h"

namespace varnel {
namespace {

// The flag column of a kind; "" for any other kind, which leaves the query
// without a column and the server refuses it.
std::string FlagColumn(const std::string& kind) {
  if (kind == "1") return "CSVerFLG1";
  if (kind == "2") return "CSVerFLG2";
  if (kind == "3") return "CSVerFLG3";
  if (kind == "4") return "CTIFLG";
  return "";
}

}  // namespace

std::string VerUpKanriCheck(const std::string& kind) {
  CommonState& st = State();
  try {
    const std::string column = FlagColumn(kind);
    const std::string sql = std::string("Select") + (column.empty() ? "" : " " + column) +
                            " From バージョン管理テーブル" + VerUpRowCondition();

    // Reconnected whatever the catalog was; a failed open shows in the query.
    try {
      if (st.CnSql.State() != platform::db::adStateClosed) st.CnSql.Close();
    } catch (...) {
    }
    try {
      VerUpConnect();
    } catch (...) {
    }

    platform::db::Recordset rs = st.CnSql.Execute(sql);
    if (rs.RecordCount() == 0) return "0";
    const platform::Variant& flag = rs(column);
    return flag.IsNull() ? "0" : flag.ToText();
  } catch (...) {
    LogError("VerUpKanriCheck", platform::CaughtError().Description());
    return "";
  }
}

}  // namespace varnel
