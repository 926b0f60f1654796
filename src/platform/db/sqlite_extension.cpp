#include "platform/db/sqlite_extension.h"

#include <filesystem>

namespace varnel::platform::db {

std::string SqliteExtensionPath() {
  std::error_code ec;
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return (exe.parent_path() / "varnel_sqlext.so").string();
}

}  // namespace varnel::platform::db
