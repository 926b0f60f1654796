#include "platform/files/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

#include "platform/files/access_problem.h"
#include "platform/files/group_share.h"
#include "platform/runtime/interruption.h"

namespace varnel::platform {

FileLock::~FileLock() { Unlock(); }

bool FileLock::Lock(const std::string& path, const std::function<void()>& waiting) {
  Unlock();
  problem_.clear();
  interrupted_ = false;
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
      // Tried again every 50 ms rather than blocked on: a stop asked just
      // before a blocking call would not end it.
      while (!Interrupted()) {
        rc = ::flock(fd, LOCK_EX | LOCK_NB);
        if (rc == 0 || errno != EWOULDBLOCK) break;
        const timespec pause = {0, 50'000'000};
        ::nanosleep(&pause, nullptr);
      }
    }
    if (rc != 0 && Interrupted()) {
      interrupted_ = true;
      problem_ = path + ": the wait was interrupted";
      ::close(fd);
      return false;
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
