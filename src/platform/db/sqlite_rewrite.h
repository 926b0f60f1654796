// The one SQL Server form SQLite cannot be taught by a function: "SELECT top N"
// becomes "SELECT ... LIMIT N". Used on SQLite connections only.
#pragma once

#include <string>
#include <string_view>

namespace varnel::platform::db {

std::string RewriteForSqlite(std::string_view sql);

}  // namespace varnel::platform::db
