#include "common/db/table_check.h"

#include "platform/db/recordset.h"

namespace varnel {

std::int16_t TableCheck(platform::db::Connection& cn, const platform::Variant& table,
                        const std::string& columns) {
  // Joining Null into a text gives nothing, as the system's concatenation does.
  std::string table_text;
  try {
    if (!table.IsNull()) table_text = table.ToText();
  } catch (...) {
  }
  platform::db::Recordset rs;
  std::int16_t result = -1;
  try {
    rs = cn.Execute("SELECT top 1 " + columns + " from " + table_text);
  } catch (...) {
    result = 0;
  }
  try {
    if (rs.State() == platform::db::adStateOpen) rs.Close();
  } catch (...) {
  }
  return result;
}

}  // namespace varnel
