// Binds exact values (see exact_values.h) to the ? markers of a statement,
// each with the SQL type of the column it goes into, so that the driver sends
// them as they were read: money and dates as their text, binary as bytes.
#pragma once

#include <sql.h>

#include <string>
#include <vector>

#include "platform/db/exact_values.h"

namespace varnel::platform::db {

// `values` and `lengths` must stay untouched until the statement has run.
// Raises the driver's error when it refuses a binding, and an invalid-call
// error when the two lists differ in length.
void BindExact(SQLHSTMT statement, const std::vector<ColumnInfo>& columns,
               const std::vector<ExactValue>& values, std::vector<SQLLEN>& lengths,
               const std::vector<std::string>& secrets);

}  // namespace varnel::platform::db
