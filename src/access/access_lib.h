// Which local database file is there (".mdb" before ".accdb") and the
// connection string that opens it.
#pragma once

#include <string>

namespace varnel {

// Used whenever a caller passes an empty path.
inline constexpr const char* kDefaultMdbPath = "c:/front/Borkel.mdb";

// The connection string of the file found beside the base path of `path`
// (empty for the default database). Raises error 60001 when neither exists.
std::string MdbConnStrGet(const std::string& path);

// The full path of that file. Raises error 60002 when neither exists.
std::string MdbPathGet(const std::string& path);

}  // namespace varnel
