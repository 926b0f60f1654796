// Where the project's SQLite extension lies: beside the running executable.
#pragma once

#include <string>

namespace varnel::platform::db {

// Folder of /proc/self/exe + "/varnel_sqlext.so" (the program folder that
// tests override is not where the build puts it).
std::string SqliteExtensionPath();

}  // namespace varnel::platform::db
