#include "platform/files/text_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>

#include "platform/files/access_problem.h"
#include "platform/files/folder_sync.h"
#include "platform/files/group_share.h"

namespace varnel::platform {
namespace {

// The last file appended to stays open: checking that the path still names it
// costs one stat, where opening and closing costs two calls that walk the
// path. A file deleted, replaced or moved away is noticed by its identity.
struct OpenFile {
  std::string path;
  int fd = -1;
  dev_t dev = 0;
  ino_t ino = 0;

  void Close() {
    if (fd >= 0) ::close(fd);
    fd = -1;
    path.clear();
  }
};

std::mutex& Lock() {
  static std::mutex lock;
  return lock;
}

OpenFile& Cached() {
  static OpenFile file;
  return file;
}

bool StillThere(const OpenFile& file, const std::string& path) {
  if (file.fd < 0 || file.path != path) return false;
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && st.st_dev == file.dev && st.st_ino == file.ino;
}

// Opens the file at the path as the cached one; errno on failure.
int Reopen(OpenFile& file, const std::string& path) {
  file.Close();
  int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) return errno;
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    int err = errno;
    ::close(fd);
    return err;
  }
  // Every account of a shared folder's group appends to the same log.
  ShareWithGroup(fd, path);
  // The file may have been made just now, and its name lasts a power cut
  // only once the folder is synced. Once per opening, so rarely.
  if (!SyncFolderOf(path)) {
    int err = errno;
    ::close(fd);
    return err;
  }
  file.path = path;
  file.fd = fd;
  file.dev = st.st_dev;
  file.ino = st.st_ino;
  return 0;
}

}  // namespace

bool AppendLine(const std::string& path, std::string_view bytes, std::string* error) {
  std::lock_guard<std::mutex> guard(Lock());
  OpenFile& file = Cached();
  int failure = 0;
  if (!StillThere(file, path)) failure = Reopen(file, path);
  if (failure == 0) {
    ssize_t n;
    do {
      n = ::write(file.fd, bytes.data(), bytes.size());
    } while (n < 0 && errno == EINTR);
    if (n < 0) {
      failure = errno;
    } else if (static_cast<std::size_t>(n) < bytes.size()) {
      failure = ENOSPC;
    } else if (::fdatasync(file.fd) != 0) {
      // The line says what went wrong: it must be on the disk before the
      // program goes on, or a power cut takes it.
      failure = errno;
    }
    // A file that failed once is opened afresh next time.
    if (failure) file.Close();
  }
  if (failure && error) *error = AccessProblem(path, failure, W_OK);
  return failure == 0;
}

}  // namespace varnel::platform
