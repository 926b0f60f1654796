/*
 * Returns a regular file's size from stat; a folder or any stat failure raises file not found.
 */
#include "platform/file_len.h"

#include <sys/stat.h>

#include <string>

#include "platform/error.h"
#include "platform/paths.h"

namespace varnel::platform {

std::uint64_t FileLen(std::string_view path) {
  const std::string local = MapPath(path);
  struct stat st {};
  if (::stat(local.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) Raise(kErrFileNotFound);
  return static_cast<std::uint64_t>(st.st_size);
}

}  // namespace varnel::platform
