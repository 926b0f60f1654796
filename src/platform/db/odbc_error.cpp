#include "platform/db/odbc_error.h"

#include <sqlext.h>

#include <algorithm>

#include "platform/db/ado_errors.h"
#include "platform/runtime/error.h"

namespace varnel::platform::db {
namespace {

// SQL Server's refusals of a login: wrong login or password (18456), account
// locked or password expired (18486-18488), no such catalog for the login
// (4060), and the catalog chosen right after the login (911).
bool IsLoginRefusal(const Diagnostic& d, bool connecting) {
  if (d.sqlstate == "28000") return true;
  switch (d.native) {
    case 18456:
    case 18486:
    case 18487:
    case 18488:
      return true;
    case 4060:
    case 911:
      return connecting;
    default:
      return false;
  }
}

bool IsTransportState(std::string_view sqlstate) {
  return sqlstate.starts_with("08") || sqlstate == "HYT00" || sqlstate == "HYT01";
}

// The driver manager speaks alone when the driver could not be loaded or the
// data source could not be read.
bool FromDriverManager(const Diagnostic& d) {
  return d.sqlstate.starts_with("IM") || d.message.find("[Driver Manager]") != std::string::npos;
}

// The diagnostic that decides the kind, for the SQLSTATE and native error
// kept beside the description.
const Diagnostic* Deciding(const std::vector<Diagnostic>& diagnostics, FailureKind kind,
                           bool connecting) {
  for (const Diagnostic& d : diagnostics) {
    switch (kind) {
      case FailureKind::LoginRefused:
        if (IsLoginRefusal(d, connecting)) return &d;
        break;
      case FailureKind::Transport:
        if (IsTransportState(d.sqlstate)) return &d;
        break;
      case FailureKind::Configuration:
        if (FromDriverManager(d)) return &d;
        break;
      case FailureKind::Command:
        break;
    }
  }
  return diagnostics.empty() ? nullptr : &diagnostics.front();
}

}  // namespace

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

FailureKind ClassifyDiagnostics(const std::vector<Diagnostic>& diagnostics, bool connecting) {
  // A refusal comes with "unable to connect" beside it: the refusal decides.
  for (const Diagnostic& d : diagnostics) {
    if (IsLoginRefusal(d, connecting)) return FailureKind::LoginRefused;
  }
  if (connecting && !diagnostics.empty() &&
      std::all_of(diagnostics.begin(), diagnostics.end(), FromDriverManager)) {
    return FailureKind::Configuration;
  }
  for (const Diagnostic& d : diagnostics) {
    if (IsTransportState(d.sqlstate)) return FailureKind::Transport;
  }
  // A connect that failed for no reason the driver names made no connection.
  return connecting ? FailureKind::Transport : FailureKind::Command;
}

long ErrorNumber(FailureKind kind) {
  switch (kind) {
    case FailureKind::Transport:
      return kEFail;
    case FailureKind::LoginRefused:
      return kErrLoginRefused;
    case FailureKind::Configuration:
      return adErrProviderNotFound;
    case FailureKind::Command:
      break;
  }
  return kErrCommand;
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

void RaiseDiagnostics(const std::vector<Diagnostic>& diagnostics,
                      const std::vector<std::string>& secrets, bool connecting) {
  FailureKind kind = ClassifyDiagnostics(diagnostics, connecting);
  std::string description;
  for (const Diagnostic& d : diagnostics) {
    // Drivers that try several protocol versions repeat themselves.
    if (description.find(d.message) != std::string::npos) continue;
    if (!description.empty()) description += " ";
    description += d.message;
  }
  if (description.empty()) description = "ODBC call failed without diagnostics";
  const Diagnostic* deciding = Deciding(diagnostics, kind, connecting);
  throw Error(ErrorNumber(kind), kOdbcSource, Redact(std::move(description), secrets),
              deciding ? deciding->sqlstate : std::string(), deciding ? deciding->native : 0);
}

void RaiseDiagnostics(SQLSMALLINT type, SQLHANDLE handle, const std::vector<std::string>& secrets,
                      bool connecting) {
  RaiseDiagnostics(ReadDiagnostics(type, handle), secrets, connecting);
}

void RaiseConfiguration(const std::string& description) {
  Raise(ErrorNumber(FailureKind::Configuration), kOdbcSource, description);
}

}  // namespace varnel::platform::db
