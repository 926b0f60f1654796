/*
 * Reads a whole file, given as a Windows or local path, into a string in 64 KiB reads until end of
 * file.
 */
#include "platform/files/read_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/files/paths.h"

namespace varnel::platform {

std::optional<std::string> ReadWholeFile(std::string_view path, std::string* error) {
  const std::string local = MapPath(path);
  const int fd = ::open(local.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    // A missing file gives an empty reason, so callers can tell absence from failure.
    if (error) *error = errno == ENOENT ? "" : std::strerror(errno);
    return std::nullopt;
  }
  std::string bytes;
  char buffer[65536];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got > 0) {
      bytes.append(buffer, static_cast<std::size_t>(got));
    } else if (got == 0) {
      break;
    } else if (errno != EINTR) {
      if (error) *error = std::strerror(errno);
      ::close(fd);
      return std::nullopt;
    }
  }
  ::close(fd);
  return bytes;
}

}  // namespace varnel::platform
