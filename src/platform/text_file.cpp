/*
 * Appends one line to a file with a single write on an O_APPEND descriptor, retrying only when a
 * signal interrupts the write. The first failure among open, write and close is reported as text.
 */
#include "platform/text_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/paths.h"

namespace varnel::platform {

bool AppendLine(std::string_view path, std::string_view bytes, std::string* error) {
  std::string local = MapPath(path);
  int fd = ::open(local.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) {
    if (error) *error = std::strerror(errno);
    return false;
  }
  ssize_t n;
  do {
    n = ::write(fd, bytes.data(), bytes.size());
  } while (n < 0 && errno == EINTR);
  // A short write counts as ENOSPC, and a write error is reported ahead of a close error.
  int write_errno = n < 0 ? errno : (static_cast<std::size_t>(n) < bytes.size() ? ENOSPC : 0);
  int close_errno = ::close(fd) == 0 ? 0 : errno;
  int failure = write_errno ? write_errno : close_errno;
  if (failure && error) *error = std::strerror(failure);
  return failure == 0;
}

}  // namespace varnel::platform
