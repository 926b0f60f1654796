/*
 * Finds the SQLite extension module and keeps its path for the life of the process. It looks
 * beside the running executable first, then in a varnel folder beside the file that holds this
 * code. When neither exists it falls back to the path beside the executable.
 */
#include "platform/db/sqlite_extension.h"

#include <dlfcn.h>

#include <filesystem>
#include <system_error>

#include "platform/files/paths.h"

namespace varnel::platform::db {
namespace fs = std::filesystem;
namespace {

constexpr char kModule[] = "varnel_sqlext.so";

// The file this code was loaded from: the shared library, or the executable
// it is linked into.
fs::path OwnFile() {
  // dladdr on the address of SqliteExtensionPath names the loaded object that contains it. A
  // failed lookup or a missing name gives an empty path, and the caller then skips the installed
  // location.
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&SqliteExtensionPath), &info) == 0 || !info.dli_fname) {
    return {};
  }
  std::error_code ec;
  fs::path file = fs::canonical(info.dli_fname, ec);
  return ec ? fs::path() : file;
}

}  // namespace

std::string SqliteExtensionPath() {
  // The lambda runs only on the first call, as a function-local static, so a module added or
  // removed later is not seen.
  static const std::string path = [] {
    const fs::path beside = fs::path(ExecutablePath()).parent_path() / kModule;
    std::error_code ec;
    if (fs::is_regular_file(beside, ec)) return beside.string();
    const fs::path own = OwnFile();
    if (!own.empty()) {
      const fs::path installed = own.parent_path() / "varnel" / kModule;
      if (fs::is_regular_file(installed, ec)) return installed.string();
    }
    return beside.string();
  }();
  return path;
}

}  // namespace varnel::platform::db
