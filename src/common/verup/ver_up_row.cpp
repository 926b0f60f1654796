/*
 * Connects to the version-management catalog with the password from the credentials file, and
 * builds the WHERE clause that finds this PC's row by store code and by computer or user name.
 */
#include "common/verup/ver_up_row.h"

#include "common/db/sql_connect.h"
#include "common/db/sql_quote.h"
#include "common/log/log.h"
#include "common/state/state.h"
#include "common/verup/login_nm.h"
#include "common/verup/pc_name_get.h"
#include "config/credentials.h"
#include "platform/runtime/error.h"

namespace varnel {

int VerUpConnect() {
  std::string password;
  try {
    password = GetCredential(kVerUpPassword);
  } catch (...) {
    // Logged here: callers go on to a query that only says the connection
    // is closed.
    LogError("SqlConnect", platform::CaughtError().Description());
    return -1;
  }
  return SqlConnect(State().SqlAddress, "VerUpID", password, kVerUpCatalog);
}

std::string VerUpRowCondition() {
  // Both names are read on every call and never cached, so a renamed PC finds its new row.
  const std::string pc = PcNameGet();
  const std::string user = LoginNm();
  return std::string(" WHERE 店舗コード='") + SqlQuote(State().KaiinNo) + "'" + " and (ホスト名='" +
         SqlQuote(pc) + "'" + " or ホスト名='" + SqlQuote(user) + "')";
}

}  // namespace varnel
