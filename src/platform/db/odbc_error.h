// ODBC diagnostics turned into the system's errors. One function decides what
// a failure is: a lost or impossible connection (E_FAIL, the only kind a
// caller retries), a login the server refused, a fault of the configuration
// (driver or data source), or an error in the command.
#pragma once

#include <sql.h>

#include <string>
#include <string_view>
#include <vector>

namespace varnel::platform::db {

inline constexpr const char* kOdbcSource = "Microsoft OLE DB Provider for ODBC Drivers";
inline constexpr long kErrCommand = -2147217900;           // 0x80040E14: errors in the command
inline constexpr long kErrPermissionDenied = -2147217911;  // 0x80040E09: no permission (read-only)
inline constexpr long kErrLoginRefused = -2147217843;      // 0x80040E4D: authentication failed

struct Diagnostic {
  std::string sqlstate;
  long native = 0;
  std::string message;
};

enum class FailureKind { Transport, LoginRefused, Configuration, Command };

std::vector<Diagnostic> ReadDiagnostics(SQLSMALLINT type, SQLHANDLE handle);

// What a failed call's diagnostics say went wrong. `connecting` is true for
// the calls that open a connection.
FailureKind ClassifyDiagnostics(const std::vector<Diagnostic>& diagnostics, bool connecting);

// The error number a failure of that kind carries.
long ErrorNumber(FailureKind kind);

// Every occurrence of each non-empty secret replaced by "****".
std::string Redact(std::string text, const std::vector<std::string>& secrets);

// The error the diagnostics stand for: its number from ClassifyDiagnostics,
// the messages (secrets removed) as description, and the SQLSTATE and native
// error of the diagnostic that decided the kind.
[[noreturn]] void RaiseDiagnostics(const std::vector<Diagnostic>& diagnostics,
                                   const std::vector<std::string>& secrets, bool connecting);
[[noreturn]] void RaiseDiagnostics(SQLSMALLINT type, SQLHANDLE handle,
                                   const std::vector<std::string>& secrets, bool connecting);

// A fault of the configuration found before any driver was asked.
[[noreturn]] void RaiseConfiguration(const std::string& description);

}  // namespace varnel::platform::db
