// Owning wrappers of ODBC handles: each frees its handle when it goes.
#pragma once

#include <sql.h>
#include <sqlext.h>

#include <utility>

namespace varnel::platform::db {

class OdbcHandle {
 public:
  OdbcHandle() = default;
  // Allocates a handle of `type` under `parent` (SQL_NULL_HANDLE for the
  // environment); raises an Error when the driver manager refuses.
  OdbcHandle(SQLSMALLINT type, SQLHANDLE parent);
  ~OdbcHandle();
  OdbcHandle(OdbcHandle&& other) noexcept;
  OdbcHandle& operator=(OdbcHandle&& other) noexcept;
  OdbcHandle(const OdbcHandle&) = delete;
  OdbcHandle& operator=(const OdbcHandle&) = delete;

  SQLHANDLE get() const { return handle_; }
  SQLSMALLINT type() const { return type_; }
  explicit operator bool() const { return handle_ != SQL_NULL_HANDLE; }
  void reset();
  // Gives up ownership and returns the handle.
  SQLHANDLE release() { return std::exchange(handle_, SQLHANDLE{}); }

 private:
  SQLSMALLINT type_ = 0;
  SQLHANDLE handle_ = SQL_NULL_HANDLE;
};

// The process's one ODBC environment (ODBC 3 behaviour).
SQLHENV OdbcEnvironment();

}  // namespace varnel::platform::db
