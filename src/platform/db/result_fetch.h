// Fetches a statement's whole result into a record set snapshot, each value a
// Variant of the column's kind (Null kept apart from empty text).
#pragma once

#include <sql.h>

#include <string>
#include <vector>

#include "platform/db/recordset.h"

namespace varnel::platform::db {

// What a driver allows when values are fetched into bound buffers.
struct FetchTraits {
  // SQL_GETDATA_EXTENSIONS: SQLGetData on any column, also on bound ones.
  SQLUINTEGER getdata = 0;
  // The driver never returns a value longer than its column is described (a
  // server that enforces declared sizes; SQLite does not).
  bool widths_hold = false;
};

// Asks the connection's driver what it allows.
FetchTraits DriverFetchTraits(SQLHDBC connection, bool widths_hold);

// Values come in blocks of rows through bound buffers where the driver lets
// every value be read whole, and one call per value where it does not.
Recordset FetchResult(SQLHSTMT statement, const FetchTraits& traits,
                      const std::vector<std::string>& secrets);

}  // namespace varnel::platform::db
