#include "platform/db/odbc_error.h"

#include <sqlext.h>

#include "platform/error.h"

namespace varnel::platform::db {

std::vector<Diagnostic> ReadDiagnostics(SQLSMALLINT type, SQLHANDLE handle) {
  std::vector<Diagnostic> result;
  if (handle == SQL_NULL_HANDLE) return result;
  for (SQLSMALLINT record = 1;; ++record) {
    SQLCHAR state[6] = {};
    SQLINTEGER native = 0;
    SQLSMALLINT length = 0;
    std::string message(1024, '\0');
    SQLRETURN rc = SQLGetDiagRec(type, handle, record, state, &native,
                                 reinterpret_cast<SQLCHAR*>(message.data()),
                                 static_cast<SQLSMALLINT>(message.size()), &length);
    if (rc == SQL_SUCCESS_WITH_INFO && length >= static_cast<SQLSMALLINT>(message.size())) {
      message.assign(static_cast<std::size_t>(length) + 1, '\0');
      rc = SQLGetDiagRec(type, handle, record, state, &native,
                         reinterpret_cast<SQLCHAR*>(message.data()),
                         static_cast<SQLSMALLINT>(message.size()), &length);
    }
    if (!SQL_SUCCEEDED(rc)) break;
    message.resize(std::min<std::size_t>(static_cast<std::size_t>(length), message.size() - 1));
    result.push_back({reinterpret_cast<const char*>(state), static_cast<long>(native), message});
  }
  return result;
}

bool IsConnectionState(std::string_view sqlstate) {
  return sqlstate.starts_with("08") || sqlstate == "28000" || sqlstate == "HYT00" ||
         sqlstate == "HYT01";
}

std::string Redact(std::string text, const std::vector<std::string>& secrets) {
  for (const std::string& secret : secrets) {
    if (secret.empty()) continue;
    for (std::size_t at = text.find(secret); at != std::string::npos;
         at = text.find(secret, at + 4)) {
      text.replace(at, secret.size(), "****");
    }
  }
  return text;
}

void RaiseDiagnostics(SQLSMALLINT type, SQLHANDLE handle, const std::vector<std::string>& secrets,
                      bool connecting) {
  std::vector<Diagnostic> diagnostics = ReadDiagnostics(type, handle);
  bool connection = connecting;
  std::string description;
  for (const Diagnostic& d : diagnostics) {
    if (IsConnectionState(d.sqlstate)) connection = true;
    // Drivers that try several protocol versions repeat themselves.
    if (description.find(d.message) != std::string::npos) continue;
    if (!description.empty()) description += " ";
    description += d.message;
  }
  if (description.empty()) description = "ODBC call failed without diagnostics";
  Raise(connection ? kEFail : kErrCommand, kOdbcSource, Redact(std::move(description), secrets));
}

}  // namespace varnel::platform::db
