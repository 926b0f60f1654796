/*
 * Wraps an ODBC handle so that its owner frees it exactly once and ownership moves without
 * copying. Also keeps one process-wide environment that is set to ODBC 3.
 */
#include "platform/db/odbc_handle.h"

#include <utility>

#include "platform/db/odbc_error.h"
#include "platform/runtime/error.h"

namespace varnel::platform::db {

OdbcHandle::OdbcHandle(SQLSMALLINT type, SQLHANDLE parent) : type_(type) {
  SQLRETURN rc = SQLAllocHandle(type, parent, &handle_);
  if (!SQL_SUCCEEDED(rc)) {
    handle_ = SQL_NULL_HANDLE;
    if (type == SQL_HANDLE_ENV) Raise(kEFail, kOdbcSource, "ODBC driver manager unavailable");
    // A failed allocation posts its diagnostics on the parent, so they are read from there: from
    // the environment for a connection, and from the connection for other types.
    RaiseDiagnostics(type == SQL_HANDLE_DBC ? SQL_HANDLE_ENV : SQL_HANDLE_DBC, parent, {}, false);
  }
}

OdbcHandle::~OdbcHandle() { reset(); }

OdbcHandle::OdbcHandle(OdbcHandle&& other) noexcept
    : type_(other.type_), handle_(std::exchange(other.handle_, SQLHANDLE{})) {}

OdbcHandle& OdbcHandle::operator=(OdbcHandle&& other) noexcept {
  if (this != &other) {
    reset();
    type_ = other.type_;
    handle_ = std::exchange(other.handle_, SQLHANDLE{});
  }
  return *this;
}

void OdbcHandle::reset() {
  if (handle_ != SQL_NULL_HANDLE) {
    SQLFreeHandle(type_, handle_);
    handle_ = SQL_NULL_HANDLE;
  }
}

SQLHENV OdbcEnvironment() {
  // Never freed: connections of the common state live until the process ends.
  static SQLHENV env = [] {
    OdbcHandle h(SQL_HANDLE_ENV, SQL_NULL_HANDLE);
    SQLSetEnvAttr(h.get(), SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    // Released so that h's destructor leaves the handle alive. The static is built once; if
    // allocation throws, the next call tries again.
    return static_cast<SQLHENV>(h.release());
  }();
  return env;
}

}  // namespace varnel::platform::db
