#include "platform/db/sqlite_extension.h"

#include <filesystem>

#include "platform/files/paths.h"

namespace varnel::platform::db {

std::string SqliteExtensionPath() {
  return (std::filesystem::path(ExecutablePath()).parent_path() / "varnel_sqlext.so").string();
}

}  // namespace varnel::platform::db
