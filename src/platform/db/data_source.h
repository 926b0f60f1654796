// ODBC data sources configured in odbc.ini (the user's, $ODBCINI, or the
// system's), read through the driver manager's profile functions.
#pragma once

#include <optional>
#include <string>

namespace varnel::platform::db {

enum class DriverKind { Sqlite, FreeTds, Mdb, Other };

struct DataSource {
  std::string name;
  std::string driver;    // as written in odbc.ini: a driver name or a library path
  std::string database;  // the Database attribute, "" when absent
  DriverKind kind = DriverKind::Other;
};

// The data source of that name, or nothing when none is configured.
std::optional<DataSource> FindDataSource(const std::string& name);

// The kind of a driver given by name (odbcinst.ini) or library path.
DriverKind KindOfDriver(const std::string& driver);

}  // namespace varnel::platform::db
