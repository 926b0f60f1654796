/*
 * Opens the local database that MdbConnStrGet finds and reads the member number from the
 * management table, padded with zeros to ten digits. It then looks up that member's store variable
 * with code 00004.
 */
#include "common/db/in_store_address.h"

#include "access/access_lib.h"
#include "common/db/store_variable_query.h"
#include "platform/db/connection.h"
#include "platform/db/recordset.h"
#include "platform/text/variant.h"

namespace varnel {

InStoreAddress ReadInStoreAddress() {
  platform::db::Connection local;
  local.Open(MdbConnStrGet(""), "", "", -1);
  local.SetCursorLocation(platform::db::adUseClient);
  InStoreAddress found;
  // The statements of MsdeConnect, so the answer is the start-up's.
  auto kanri = local.Execute("select * from 管理テーブル");
  found.member = platform::FormatZeroPadded(platform::Variant(kanri("会員番号").ToText()), 10);
  auto rs = local.Execute(StoreVariableQuery(found.member, " AND コード='00004'"));
  if (rs.RecordCount() > 0) {
    // A row whose value is Null still sets variable, but leaves address unchanged.
    found.variable = true;
    const platform::Variant& v = rs("変数");
    if (!v.IsNull()) found.address = v.ToText();
  }
  local.Close();
  return found;
}

}  // namespace varnel
