/*
 * Implements the folder test, folder creation, file copy and file deletion on std::filesystem.
 * Each Windows or local path is mapped with MapPath, and failures become the runtime's numbered
 * errors. The error_code overloads keep the library from throwing.
 */
#include "platform/file_statements.h"

#include <filesystem>
#include <system_error>

#include "platform/error.h"
#include "platform/paths.h"

namespace varnel::platform {
namespace fs = std::filesystem;
namespace {

// True for paths such as C: or d:\x, whose first two characters are a letter and a colon.
bool IsDrivePath(std::string_view p) {
  return p.size() >= 2 && p[1] == ':' &&
         ((p[0] >= 'A' && p[0] <= 'Z') || (p[0] >= 'a' && p[0] <= 'z'));
}

}  // namespace

bool FolderExists(std::string_view path) {
  std::error_code ec;
  return fs::is_directory(MapPath(path), ec);
}

void MkDir(std::string_view path) {
  std::error_code ec;
  // Under the drive root a drive letter's folder may not exist yet; on the
  // shop PC the drive always does.
  if (IsDrivePath(path)) fs::create_directories(MapPath(path.substr(0, 2)), ec);
  const fs::path local = MapPath(path);
  if (!fs::is_directory(local.parent_path(), ec)) Raise(kErrPathNotFound);
  // create_directory returns false when the folder already exists, which raises the same error as
  // a failed creation.
  if (!fs::create_directory(local, ec) || ec) Raise(kErrPathFileAccess);
}

void FileCopy(std::string_view source, std::string_view destination) {
  std::error_code ec;
  const fs::path from = MapPath(source), to = MapPath(destination);
  if (!fs::is_regular_file(from, ec)) Raise(kErrFileNotFound);
  if (!fs::is_directory(to.parent_path(), ec)) Raise(kErrPathNotFound);
  const fs::file_time_type time = fs::last_write_time(from, ec);
  if (!fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec) || ec) {
    Raise(kErrPermissionDenied);
  }
  // The source's time is set on the copy after the copy is made. A failure of this step is not
  // checked.
  fs::last_write_time(to, time, ec);
}

void Kill(std::string_view path) {
  const fs::path local = MapPath(path);
  std::error_code ec;
  if (!fs::is_regular_file(local, ec)) Raise(kErrFileNotFound);
  if (!fs::remove(local, ec) || ec) Raise(kErrPermissionDenied);
}

}  // namespace varnel::platform
