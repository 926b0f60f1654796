#include "platform/files/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/files/access_problem.h"
#include "platform/files/group_share.h"

namespace varnel::platform {

FileLock::~FileLock() { Unlock(); }

bool FileLock::Lock(const std::string& path, const std::function<void()>& waiting) {
  Unlock();
  problem_.clear();
  // No symlink following: a link planted in the folder must not make us
  // create or lock a file elsewhere.
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) {
    const int error = errno;
    problem_ = path + ": " + AccessProblem(path, error, R_OK | W_OK);
    return false;
  }
  // Whoever made it first, every account of a shared folder's group must be
  // able to open it, or its runs would go on without the lock.
  ShareWithGroup(fd, path);
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    int rc = -1;
    if (errno == EWOULDBLOCK) {
      if (waiting) waiting();
      do {
        rc = ::flock(fd, LOCK_EX);
      } while (rc != 0 && errno == EINTR);
    }
    if (rc != 0) {
      problem_ = path + ": " + std::strerror(errno);
      ::close(fd);
      return false;
    }
  }
  fd_ = fd;
  return true;
}

void FileLock::Unlock() {
  if (fd_ < 0) return;
  ::close(fd_);  // closing the only descriptor releases the lock
  fd_ = -1;
}

}  // namespace varnel::platform
