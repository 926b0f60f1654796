// Fetches a statement's whole result with each column's type and each value
// in its exact form (see exact_values.h).
#pragma once

#include <sql.h>

#include <string>
#include <vector>

#include "platform/db/exact_values.h"

namespace varnel::platform::db {

ExactRows FetchExact(SQLHSTMT statement, const std::vector<std::string>& secrets);

}  // namespace varnel::platform::db
