/*
 * Keeps a last error code for each thread, and maps errno values from local file operations to
 * system error codes.
 */
#include "platform/runtime/last_error.h"

#include <cerrno>
#include <filesystem>
#include <system_error>

namespace varnel::platform {
namespace {

// Each thread starts at kErrorSuccess and sees only the codes it set itself.
thread_local unsigned long last_error = kErrorSuccess;

}  // namespace

unsigned long GetLastError() { return last_error; }

void SetLastError(unsigned long code) { last_error = code; }

unsigned long SystemErrorFromErrno(int error_number, const char* path) {
  switch (error_number) {
    // For "/a/b/c.txt": if /a/b is a folder, the result is file not found; if it is missing or
    // cannot be checked, path not found. A bare name has no folder part and is file not found.
    case ENOENT: {
      if (!path) return kErrorFileNotFound;
      std::error_code ec;
      auto parent = std::filesystem::path(path).parent_path();
      bool folder_exists = parent.empty() || std::filesystem::is_directory(parent, ec);
      return folder_exists ? kErrorFileNotFound : kErrorPathNotFound;
    }
    case ENOTDIR:
      return kErrorPathNotFound;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS:
    case ETXTBSY:
      return kErrorAccessDenied;
    case EEXIST:
      return kErrorFileExists;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return kErrorDiskFull;
    case ENOMEM:
      return kErrorNotEnoughMemory;
    case ENAMETOOLONG:
      return kErrorInvalidName;
    // Any errno not listed, 0 included, gives kErrorGenFailure.
    default:
      return kErrorGenFailure;
  }
}

}  // namespace varnel::platform
