// ODBC diagnostics turned into the system's errors: failed or lost connections
// carry E_FAIL, statement errors the provider's command-error number.
#pragma once

#include <sql.h>

#include <string>
#include <string_view>
#include <vector>

namespace varnel::platform::db {

inline constexpr const char* kOdbcSource = "Microsoft OLE DB Provider for ODBC Drivers";
inline constexpr long kErrCommand = -2147217900;           // 0x80040E14: errors in the command
inline constexpr long kErrPermissionDenied = -2147217911;  // 0x80040E09: no permission (read-only)

struct Diagnostic {
  std::string sqlstate;
  long native = 0;
  std::string message;
};

std::vector<Diagnostic> ReadDiagnostics(SQLSMALLINT type, SQLHANDLE handle);

// True for the SQLSTATEs of a failed or lost connection (class 08, 28000,
// HYT00, HYT01).
bool IsConnectionState(std::string_view sqlstate);

// Every occurrence of each non-empty secret replaced by "****".
std::string Redact(std::string text, const std::vector<std::string>& secrets);

// Raises the handle's diagnostics as an Error. `connecting` makes every
// failure a failed connection (E_FAIL).
[[noreturn]] void RaiseDiagnostics(SQLSMALLINT type, SQLHANDLE handle,
                                   const std::vector<std::string>& secrets, bool connecting);

}  // namespace varnel::platform::db
