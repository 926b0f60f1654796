// ODBC data sources configured in odbc.ini: the user's ($ODBCINI, else
// ~/.odbc.ini) before the system's ($ODBCSYSINI/odbc.ini, else /etc/odbc.ini),
// read through the driver manager's profile functions.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace varnel::platform::db {

enum class DriverKind { Sqlite, FreeTds, Mdb, Other };

struct DataSource {
  std::string name;
  std::string driver;  // as written in odbc.ini: a driver name or a library path
  DriverKind kind = DriverKind::Other;
  // Every other attribute of the section, in file order (Database, Server...).
  std::vector<std::pair<std::string, std::string>> attributes;

  std::string Get(const std::string& key) const;  // "" when absent
};

// The data source of that name, or nothing when none is configured. Read
// afresh from the file each time: the driver manager's cache of the logical
// "odbc.ini" would keep a definition after the file (or $ODBCINI) changed.
std::optional<DataSource> FindDataSource(const std::string& name);

// The kind of a driver given by name (odbcinst.ini) or library path.
DriverKind KindOfDriver(const std::string& driver);

}  // namespace varnel::platform::db
