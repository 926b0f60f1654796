/*
 * Makes a file private before any content goes into it. It opens or creates the mapped path,
 * checks that it is a plain file, and narrows its mode to 0600 before widening it to what
 * SharedMode allows the group. Every failure goes through one lambda that fills `problem`.
 */
#include "platform/files/private_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/files/access_problem.h"
#include "platform/files/group_share.h"
#include "platform/files/paths.h"

namespace varnel::platform {

bool MakePrivateFile(std::string_view path, mode_t group, std::string* problem) {
  std::string local = MapPath(path);
  auto fail = [&](int error) {
    if (problem) {
      *problem = local + ": " +
                 (error == EISDIR ? "not a plain file" : AccessProblem(local, error, R_OK | W_OK));
    }
    return false;
  };
  // O_NOFOLLOW refuses a link as the last component, and a new file starts at 0600 or narrower.
  int fd = ::open(local.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return fail(errno);
  struct stat st {};
  int error = 0;
  if (::fstat(fd, &st) != 0) {
    error = errno;
  } else if (!S_ISREG(st.st_mode)) {
    error = EISDIR;
  } else if ((st.st_mode & 07777) != SharedMode(local, 0600, group)) {
    // Narrowed first, then the group's bits where the folder is shared.
    if (::fchmod(fd, 0600) == 0) {
      ShareWithGroup(fd, local, group);
    } else if (errno != EPERM || st.st_uid == ::geteuid()) {
      error = errno;
    }
  } else {
    ShareWithGroup(fd, local, group);
  }
  if (::close(fd) != 0 && error == 0) error = errno;
  return error == 0 || fail(error);
}

}  // namespace varnel::platform
