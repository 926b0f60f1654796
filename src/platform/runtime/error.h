// Run-time errors as the system knows them: a number, a source and a
// description. Procedures catch them at their top and log the description.
#pragma once

#include <stdexcept>
#include <string>

namespace varnel::platform {

inline constexpr long kErrInvalidCall = 5;        // invalid procedure call or argument
inline constexpr long kErrOverflow = 6;           // overflow
inline constexpr long kErrOutOfMemory = 7;        // out of memory
inline constexpr long kErrTypeMismatch = 13;      // type mismatch
inline constexpr long kErrUserInterrupt = 18;     // stopped by the operator (Ctrl-C, SIGTERM)
inline constexpr long kErrFileNotFound = 53;      // file not found
inline constexpr long kErrPermissionDenied = 70;  // permission denied
inline constexpr long kErrPathFileAccess = 75;    // path/file access error
inline constexpr long kErrPathNotFound = 76;      // path not found
inline constexpr long kErrInvalidUseOfNull = 94;  // invalid use of Null
inline constexpr long kErrNoAccessDatabase = 60001;
inline constexpr long kErrNoDatabaseFile = 60002;
inline constexpr long kEFail = -2147467259;  // E_FAIL, 0x80004005: failed or lost connection

class Error : public std::runtime_error {
 public:
  // An empty description takes the standard text of the number.
  Error(long number, std::string source, std::string description);
  // A data-access error keeps the SQLSTATE and native error it came from.
  Error(long number, std::string source, std::string description, std::string sqlstate,
        long native_error);

  long Number() const { return number_; }
  const std::string& Source() const { return source_; }
  const std::string& Description() const { return description_; }
  const std::string& SqlState() const { return sqlstate_; }  // "" when not from a database
  long NativeError() const { return native_error_; }

 private:
  long number_;
  std::string source_;
  std::string description_;
  std::string sqlstate_;
  long native_error_ = 0;
};

// The standard description of a run-time error number, or "" when it has none.
std::string StandardErrorText(long number);

[[noreturn]] void Raise(long number, std::string source = {}, std::string description = {});

// Inside a catch block: the exception in flight as an Error (other exceptions
// keep their message under a generic number).
Error CaughtError();

}  // namespace varnel::platform
