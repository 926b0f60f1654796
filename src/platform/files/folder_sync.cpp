/*
 * Finds the folder part of a local path and fsyncs that folder, so that a new, renamed or removed
 * name in it is on disk.
 */
#include "platform/files/folder_sync.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace varnel::platform {

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

bool SyncFolderOf(const std::string& path) {
  const int fd = ::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ::fsync(fd) == 0;
  // errno is saved before close, so the caller sees the fsync's error rather than one close might
  // set.
  const int error = errno;
  ::close(fd);
  errno = error;
  return ok;
}

}  // namespace varnel::platform
