// Which local database file is there (".mdb" before ".accdb") and the
// connection string that opens it.
#pragma once

#include <string>

namespace varnel {

// Used whenever a caller passes an empty path.
inline constexpr const char* kDefaultMdbPath = "c:/front/Borkel.mdb";

// The connection string of the file found beside the base path of `path`
// (empty for the default database). Raises error 60001 when neither exists,
// and error 70 saying why when this account may not read the file found or
// cannot look for them (a folder on the way is closed to it).
std::string MdbConnStrGet(const std::string& path);

// The full path of that file. Raises error 60002 when neither exists, and
// error 70 when a folder on the way is closed to this account.
std::string MdbPathGet(const std::string& path);

}  // namespace varnel
