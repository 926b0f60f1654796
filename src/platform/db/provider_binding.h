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
  std::string address;               // of an SQL server, as the string gives it
  std::vector<std::string> secrets;  // kept out of every error description
  // A catalog the driver would garble inside its login (FreeTDS reads the
  // connection string as Latin-1): chosen right after the connect instead.
  std::string catalog_after_connect;
};

// Raises an Error when the string names no usable database: an unknown
// provider or a malformed address (configuration), a missing local file or
// one of no known format.
OdbcTarget BindConnectionString(std::string_view connection_string, std::string_view user,
                                std::string_view password);

// The TDS protocol version of FreeTDS connections whose data source names
// none. Pinned, because the driver's automatic fallback waits for ever on a
// server that accepts the connection and never answers. "7.4" until set.
void SetTdsVersion(std::string version);
std::string TdsVersion();

}  // namespace varnel::platform::db
