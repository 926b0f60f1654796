/*
 * Maps each path and answers through std::filesystem error codes, raising the scripting runtime's
 * errors when a delete fails.
 */
#include "platform/files/scripting_fso.h"

#include <filesystem>
#include <system_error>

#include "platform/files/paths.h"
#include "platform/runtime/error.h"

namespace varnel::platform {
namespace fs = std::filesystem;

bool FileSystemObject::FileExists(std::string_view path) const {
  std::error_code ec;
  return fs::is_regular_file(MapPath(path), ec);
}

void FileSystemObject::DeleteFile(std::string_view path) const {
  std::string local = MapPath(path);
  std::error_code ec;
  if (!fs::is_regular_file(local, ec)) Raise(kErrFileNotFound, "Microsoft VBScript runtime error");
  // Both a false return and a set code raise permission denied.
  if (!fs::remove(local, ec) || ec) Raise(kErrPermissionDenied, "Microsoft VBScript runtime error");
}

}  // namespace varnel::platform
