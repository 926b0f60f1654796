// Where the project's SQLite extension lies: beside the running executable
// in the build, or in varnel/ beside the shared library once installed.
#pragma once

#include <string>

namespace varnel::platform::db {

// Folder of /proc/self/exe + "/varnel_sqlext.so" where that file exists (the
// program folder that tests override is not where the build puts it); else
// the folder of the library holding this code + "/varnel/varnel_sqlext.so"
// where that exists; else the first.
std::string SqliteExtensionPath();

}  // namespace varnel::platform::db
