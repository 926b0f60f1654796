#include "platform/files/private_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "platform/files/paths.h"

namespace varnel::platform {

bool MakePrivateFile(std::string_view path) {
  std::string local = MapPath(path);
  int fd = ::open(local.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return false;
  struct stat st {};
  bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::fchmod(fd, 0600) == 0;
  return (::close(fd) == 0) && ok;
}

}  // namespace varnel::platform
