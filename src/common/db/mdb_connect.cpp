/*
 * Opens the common state's local and rewrite connections through one helper, which opens with a
 * client-side cursor and logs under the caller's name. The three MdbConnect functions differ only
 * in the connection and the source they use, and they report 0 or -1. MdbConnect_pwd builds a
 * fresh connection and reports in the opposite sense.
 */
#include "common/db/mdb_connect.h"

#include "access/access_lib.h"
#include "common/log/log.h"
#include "common/state/state.h"
#include "platform/runtime/error.h"

namespace varnel {
namespace {

constexpr const char* kRewriteConnectionString =
    "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=c:\\front\\rewrite\\rewrite.mdb;";

// Opens `cn` with a client-side cursor; on failure logs for `procedure` and
// returns false. A failure to write the log reaches the caller.
bool OpenLogged(platform::db::Connection& cn, const char* procedure,
                std::string (*connection_string)()) {
  try {
    cn.Open(connection_string(), "", "", -1);
    // The cursor location is set only after Open succeeded, and a failure here also lands in the
    // catch and is logged.
    cn.SetCursorLocation(platform::db::adUseClient);
    return true;
  } catch (...) {
    LogError(procedure, platform::CaughtError().Description());
    return false;
  }
}

std::string LocalDatabase() { return MdbConnStrGet(""); }
std::string RewriteDatabase() { return kRewriteConnectionString; }

}  // namespace

platform::Variant MdbConnect() {
  return OpenLogged(State().CnMdb, "MdbConnect", LocalDatabase) ? 0 : -1;
}

platform::Variant MdbConnect2() {
  return OpenLogged(State().CnMdb2, "MdbConnect2", LocalDatabase) ? 0 : -1;
}

platform::Variant MdbConnect3() {
  return OpenLogged(State().CnRewrite, "MdbConnect3", RewriteDatabase) ? 0 : -1;
}

int MdbConnect_pwd(std::unique_ptr<platform::db::Connection>& connection,
                   const platform::Variant&) {
  // Any connection held before is replaced, even when the open that follows fails.
  connection = std::make_unique<platform::db::Connection>();
  return OpenLogged(*connection, "MdbConnect_pwd", LocalDatabase) ? -1 : 0;
}

}  // namespace varnel
