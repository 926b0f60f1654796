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
  // The driver describes a computed column (one of no table) as text
  // whatever its values are (SQLite stepping its rows): such a value is read
  // as the kind its form shows, a whole or a real number as SQLite writes it.
  bool computed_as_text = false;
};

// Asks the connection's driver what it allows.
FetchTraits DriverFetchTraits(SQLHDBC connection, bool widths_hold, bool computed_as_text);

// Values come in blocks of rows through bound buffers where the driver lets
// every value be read whole, and one call per value where it does not.
Recordset FetchResult(SQLHSTMT statement, const FetchTraits& traits,
                      const std::vector<std::string>& secrets);

}  // namespace varnel::platform::db
