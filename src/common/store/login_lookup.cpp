/*
 * Reads the store's catalog row on a private connection whose connect and command timeouts are
 * both the given seconds. The common state is left alone.
 */
#include "common/store/login_lookup.h"

#include "common/db/sql_connect.h"
#include "common/store/login_check.h"
#include "config/credentials.h"
#include "platform/db/connection.h"
#include "platform/db/recordset.h"

namespace varnel {

std::optional<LoginRow> LookUpLogin(const std::string& address, const std::string& kaiin_no,
                                    int seconds) {
  platform::db::Connection central;
  central.Open(CentralConnectionString(
                   address, kNinsyoId, GetCredential(kNinsyoPassword), kNinsyoCatalog,
                   "; Connect Timeout=" + std::to_string(seconds) + " ; Network Library=dbmssocn;"),
               "", "", -1);
  // A client-side cursor makes RecordCount give the real number of rows, so the empty check below
  // works.
  central.SetCursorLocation(platform::db::adUseClient);
  central.SetCommandTimeout(seconds);
  auto rs = central.Execute(LoginStatement(kaiin_no));
  std::optional<LoginRow> row;
  if (rs.RecordCount() > 0) {
    row = LoginRow{rs("サーバ名").ToText(), rs("DB名").ToText(), rs("FTPPort").ToText(),
                   rs("ftpid").ToText()};
  }
  rs.Close();
  central.Close();
  return row;
}

}  // namespace varnel
