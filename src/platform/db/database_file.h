// What kind of database a local file is, told by its first bytes.
#pragma once

#include <string>

namespace varnel::platform::db {

enum class DatabaseFileKind { Missing, Sqlite, Jet, Other };

// An empty file counts as SQLite, which treats it as an empty database.
DatabaseFileKind DetectDatabaseFile(const std::string& path);

}  // namespace varnel::platform::db
