/*
 * Writes until every byte is out, advancing past short writes and retrying signal interruptions.
 */
#include "platform/files/write_all.h"

#include <unistd.h>

#include <cerrno>

namespace varnel::platform {

bool WriteAll(int fd, const void* data, std::size_t size) {
  const auto* bytes = static_cast<const char*>(data);
  while (size > 0) {
    ssize_t n = ::write(fd, bytes, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A zero-byte write sets no errno; ENOSPC supplies one.
      if (n == 0) errno = ENOSPC;
      return false;
    }
    bytes += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace varnel::platform
