// Where the address of an SQL server leads, as the data layer binds it: an
// ODBC data source named like the address (a client alias), or FreeTDS to
// "host", "host,port", "host\instance" or "host\instance,port".
#pragma once

#include <string>
#include <string_view>

namespace varnel::platform::db {

struct ServerAddress {
  std::string server;  // for the driver's Server attribute
  std::string host;    // without the instance
  std::string instance;
  int port = 0;  // 0: found by the server's instance lookup
};

// Raises a configuration error when the port is no port.
ServerAddress ParseServerAddress(std::string_view address);

struct SqlServerLocation {
  enum class Kind {
    kTcp,        // host and port (the address, or a FreeTDS data source's Server and Port)
    kInstance,   // host and instance: the port comes from the server's instance lookup
    kFile,       // an SQLite data source: its file
    kOther,      // a data source of another driver
    kMalformed,  // the address cannot be bound; `problem` says why
  };
  Kind kind = Kind::kMalformed;
  std::string data_source;  // the data source named like the address, if any
  ServerAddress address;    // kTcp, kInstance
  std::string file;         // kFile, with the catalog in place of {catalog}
  std::string problem;      // kMalformed
};

// Reads odbc.ini afresh, as a connection does.
SqlServerLocation LocateSqlServer(std::string_view address, std::string_view catalog);

}  // namespace varnel::platform::db
