/*
 * Opens the two central server connections of the common state, using strings built by
 * CentralConnectionString, which appends a caller-given tail of extra attributes. SqlConnect adds
 * a 600 s connect timeout, a network library and a 600 s command timeout. SqlConnect2 uses a 1000
 * s connect timeout and sets no command timeout. Neither function closes or tests an open
 * connection first.
 */
#include "common/db/sql_connect.h"

#include "common/log/log.h"
#include "common/state/state.h"
#include "platform/db/connection.h"
#include "platform/db/connection_string.h"
#include "platform/runtime/error.h"
#include "platform/runtime/interruption.h"

namespace varnel {

std::string CentralConnectionString(const std::string& address, const std::string& login,
                                    const std::string& password, const std::string& catalog,
                                    const std::string& tail) {
  // Quoted where needed: a value holding ";" must not end its attribute.
  using platform::db::ConnectionStringValue;
  // Attributes are joined by ';', and tail must begin with its own separator, as both callers'
  // tails do.
  return "Provider=SQLOLEDB;Initial Catalog=" + ConnectionStringValue(catalog) +
         ";User ID=" + ConnectionStringValue(login) +
         ";Password=" + ConnectionStringValue(password) +
         ";Network Address=" + ConnectionStringValue(address) + tail;
}

int SqlConnect(const std::string& address, const std::string& login, const std::string& password,
               const std::string& catalog) {
  try {
    platform::db::Connection& cn = State().CnSql;
    cn.Open(CentralConnectionString(address, login, password, catalog,
                                    "; Connect Timeout=600 ; Network Library=dbmssocn;"),
            "", "", -1);
    cn.SetCursorLocation(platform::db::adUseClient);
    // This is set after the cursor location. An error here still returns -1, though Open had
    // already succeeded.
    cn.SetCommandTimeout(600);
    return 0;
  } catch (...) {
    // A connect the operator stopped is no failure of the server.
    if (platform::Interrupted()) return -1;
    // The connection string holds the password: only the address is logged.
    LogError("SqlConnect", address + " " + platform::CaughtError().Description());
    return -1;
  }
}

std::int16_t SqlConnect2(const std::string& address, const std::string& login,
                         const std::string& password, const std::string& catalog) {
  try {
    platform::db::Connection& cn = State().CnSql2;
    cn.Open(CentralConnectionString(address, login, password, catalog, "; Connect Timeout=1000 ;"),
            "", "", -1);
    cn.SetCursorLocation(platform::db::adUseClient);
    return -1;
  } catch (...) {
    // This is logged under the name SqlConnect, so failures of both connections share one
    // procedure name in the log.
    LogError("SqlConnect", platform::CaughtError().Description());
    return 0;
  }
}

}  // namespace varnel
