// Fetches a statement's whole result into a record set snapshot, each value a
// Variant of the column's kind (Null kept apart from empty text).
#pragma once

#include <sql.h>

#include <string>
#include <vector>

#include "platform/db/recordset.h"

namespace varnel::platform::db {

Recordset FetchResult(SQLHSTMT statement, const std::vector<std::string>& secrets);

}  // namespace varnel::platform::db
