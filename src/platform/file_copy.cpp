/*
 * Copies a file over another so the destination is never left half written. The source is opened
 * and checked, and an existing destination is checked for a write bit. The bytes then go to a
 * hidden temporary file in the destination's folder, which gets the source's mode and times and is
 * synced, closed and renamed over the destination. A failure at any of these steps removes the
 * temporary file and raises the runtime error that RaiseFor picks from errno.
 */
#include "platform/file_copy.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/error.h"
#include "platform/paths.h"

namespace varnel::platform {
namespace {

constexpr long kErrDiskFull = 61;

// Owns one descriptor and closes it when destroyed, so every early Raise still releases what was
// opened.
class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  void Reset(int fd) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }
  // Closes now; false when the close reports a failed write.
  bool Close() {
    int fd = fd_;
    fd_ = -1;
    return fd < 0 || ::close(fd) == 0;
  }

 private:
  int fd_;
};

// Full disk, exceeded quota and too-large file map to the disk-full error; a missing path or a
// non-folder on the path maps to path not found; every other errno maps to permission denied.
[[noreturn]] void RaiseFor(int error) {
  switch (error) {
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      Raise(kErrDiskFull, "", "ディスクの空き容量が不足しています。");
    case ENOENT:
    case ENOTDIR:
      Raise(kErrPathNotFound);
    default:
      Raise(kErrPermissionDenied);
  }
}

bool NamesProgram(const std::string& path) {
  return path.size() >= 4 && ::strcasecmp(path.c_str() + path.size() - 4, ".exe") == 0;
}

// Reads in 64 KiB blocks and writes each block until all of it is out, retrying on EINTR. A write
// of zero bytes is reported as ENOSPC, so the caller raises disk full. Returns true only at end of
// file.
bool CopyBytes(int from, int to) {
  char buffer[65536];
  for (;;) {
    ssize_t n = ::read(from, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    for (ssize_t done = 0; done < n;) {
      ssize_t w = ::write(to, buffer + done, static_cast<std::size_t>(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) {
        if (w == 0) errno = ENOSPC;
        return false;
      }
      done += w;
    }
  }
}

}  // namespace

void FileCopy(std::string_view source, std::string_view destination) {
  const std::string from = MapPath(source);
  const std::string to = MapPath(destination);

  Fd in(::open(from.c_str(), O_RDONLY | O_CLOEXEC));
  struct stat src {};
  // Only EACCES from open counts as permission denied; any other open failure, or a source that is
  // not a regular file, raises file not found.
  if (in.get() < 0 && errno == EACCES) Raise(kErrPermissionDenied);
  if (in.get() < 0 || ::fstat(in.get(), &src) != 0 || !S_ISREG(src.st_mode)) {
    Raise(kErrFileNotFound);
  }
  struct stat old {};
  if (::stat(to.c_str(), &old) == 0) {
    // mode & 0222 tests the owner, group and other write bits together, so a destination with mode
    // 0444 is refused while one with 0644 is replaced.
    if (!S_ISREG(old.st_mode) || (old.st_mode & 0222) == 0) Raise(kErrPermissionDenied);
  } else if (errno != ENOENT) {
    RaiseFor(errno);
  }

  mode_t mode = src.st_mode & 07777;
  // Example: mode 0644 gives (0644 & 0444) >> 2 = 0111, so the copy gets 0755.
  if (NamesProgram(to)) mode |= (mode & 0444) >> 2;

  const std::size_t slash = to.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : to.substr(0, slash);
  const std::string base = slash == std::string::npos ? to : to.substr(slash + 1);
  std::string temp;
  Fd out;
  // Tries the names .base.copyPID.0 through .99 with O_EXCL, so an existing file is never taken
  // over. Any error other than EEXIST raises at once.
  for (int attempt = 0; attempt < 100 && out.get() < 0; ++attempt) {
    temp =
        folder + "/." + base + ".copy" + std::to_string(::getpid()) + "." + std::to_string(attempt);
    out.Reset(::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (out.get() < 0 && errno != EEXIST) RaiseFor(errno);
  }
  if (out.get() < 0) RaiseFor(EEXIST);

  // The times of the source, as the platform's copy keeps them.
  const timespec times[2] = {src.st_atim, src.st_mtim};
  bool ok = CopyBytes(in.get(), out.get()) && ::fchmod(out.get(), mode) == 0 &&
            ::futimens(out.get(), times) == 0 && ::fsync(out.get()) == 0;
  // errno is saved right after the chain, so the error of the first failing step is the one
  // raised, unless a later close or rename replaces it.
  int error = errno;
  if (!out.Close() && ok) {
    ok = false;
    error = errno;
  }
  // The temporary file lies in the destination's own folder, so rename replaces the destination in
  // one step.
  if (ok && ::rename(temp.c_str(), to.c_str()) != 0) {
    ok = false;
    error = errno;
  }
  if (!ok) {
    ::unlink(temp.c_str());
    RaiseFor(error);
  }
  // The rename itself lasts only once the folder is on disk.
  Fd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.get() >= 0) ::fsync(dir.get());
}

}  // namespace varnel::platform
