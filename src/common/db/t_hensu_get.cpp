/*
 * Looks up one store variable of the shop's member number on CnMdb, quoting both the member number
 * and the code.
 */
#include "common/db/t_hensu_get.h"

#include "common/db/sql_quote.h"
#include "common/log/log.h"
#include "common/state/state.h"
#include "platform/runtime/error.h"

namespace varnel {

platform::Variant T_HensuGet(const std::string& code, std::string& value) {
  try {
    // The value is cleared first, so a missing row leaves it empty rather than holding the
    // caller's old text.
    value.clear();
    std::string sql = std::string(" SELECT ") + " 変数" + " FROM 変数テーブル" +
                      " WHERE 会員番号='" + SqlQuote(State().KaiinNo) + "'" + " AND コード='" +
                      SqlQuote(code) + "'" + " ;";
    auto rs = State().CnMdb.Execute(sql);
    // Only the first row's value is used.
    if (rs.RecordCount() > 0) {
      const platform::Variant& v = rs("変数");
      value = v.IsNull() ? std::string() : v.ToText();
    }
    return platform::Variant(true);
  } catch (...) {
    value.clear();
    LogError("T_HensuGet", platform::CaughtError().Description());
    return platform::Variant(false);
  }
}

}  // namespace varnel
