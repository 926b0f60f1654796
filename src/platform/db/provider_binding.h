// Binds a connection string of the OLE DB form (SQLOLEDB, Jet, ACE) to an
// ODBC driver and its connection string.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/db/data_source.h"

namespace varnel::platform::db {

struct OdbcTarget {
  std::string connection_string;  // for SQLDriverConnect
  DriverKind kind = DriverKind::Other;
  bool read_only = false;
  long login_timeout = 0;            // seconds; 0 leaves the driver's own
  std::vector<std::string> secrets;  // kept out of every error description
};

// Raises an Error (E_FAIL) when the string names no usable database: an
// unknown provider, a missing local file or one of no known format.
OdbcTarget BindConnectionString(std::string_view connection_string, std::string_view user,
                                std::string_view password);

}  // namespace varnel::platform::db
