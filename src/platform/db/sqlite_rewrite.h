// The one SQL Server form SQLite cannot be taught by a function: "SELECT top N"
// becomes "SELECT ... LIMIT N". Used on SQLite connections only.
#pragma once

#include <string>
#include <string_view>

namespace varnel::platform::db {

// The limit goes after the last piece of code of the statement (before a
// trailing comment, ";" or a further statement). Raises an error when the
// statement's end cannot be found (an unterminated quote or comment).
std::string RewriteForSqlite(std::string_view sql);

}  // namespace varnel::platform::db
