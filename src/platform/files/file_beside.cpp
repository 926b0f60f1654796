#include "platform/files/file_beside.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>  // renameat2
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <string_view>

#include "platform/files/folder_sync.h"

namespace varnel::platform {
namespace {

// Into place unless the target exists, atomically. File systems that refuse
// the flag of renameat2 (EINVAL) get a hard link, which also fails on an
// existing target, and then the old name goes.
int MoveNoReplace(const std::string& from, const std::string& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL) return -1;
  if (::link(from.c_str(), to.c_str()) != 0) return -1;
  ::unlink(from.c_str());
  return 0;
}

bool AllDigits(std::string_view text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Files ".<base>.<pid>.<n>.tmp" of processes that no longer run: a write
// killed half way leaves its file, up to a whole program's size, for good.
// Those of a process that still runs (or may: a pid of another user) stay.
void RemoveStaleFiles(const std::string& folder, const std::string& base) {
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return;
  const std::string prefix = "." + base + ".";
  constexpr std::string_view suffix = ".tmp";
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (name.size() <= prefix.size() + suffix.size() || !name.starts_with(prefix) ||
        !name.ends_with(suffix)) {
      continue;
    }
    const std::string_view middle =
        name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
    const std::size_t dot = middle.find('.');
    if (dot == std::string_view::npos || !AllDigits(middle.substr(0, dot)) ||
        !AllDigits(middle.substr(dot + 1)) || dot > 9) {
      continue;
    }
    const pid_t owner = static_cast<pid_t>(std::stol(std::string(middle.substr(0, dot))));
    if (owner <= 0 || owner == ::getpid()) continue;
    if (::kill(owner, 0) == 0 || errno != ESRCH) continue;
    ::unlinkat(::dirfd(dir), entry->d_name, 0);
  }
  ::closedir(dir);
}

}  // namespace

FileBeside::~FileBeside() {
  if (fd_ >= 0) ::close(fd_);
  if (!path_.empty()) ::unlink(path_.c_str());
}

bool FileBeside::Create(const std::string& target, mode_t mode, mode_t group_max) {
  static std::atomic<unsigned> counter{0};
  target_ = target;
  const std::string folder = FolderOf(target);
  const std::size_t slash = target.rfind('/');
  const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
  RemoveStaleFiles(folder, base);
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string path = folder + "/." + base + "." + std::to_string(::getpid()) + "." +
                       std::to_string(counter.fetch_add(1)) + ".tmp";
    fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd_ >= 0) {
      path_ = std::move(path);
      ShareWithGroup(fd_, target, group_max);
      return true;
    }
    if (errno != EEXIST) return false;
  }
  return false;
}

bool FileBeside::Commit(bool keep_existing) {
  bool ok = fd_ >= 0 && ::fsync(fd_) == 0;
  int error = errno;
  if (fd_ >= 0 && ::close(fd_) != 0 && ok) {
    ok = false;
    error = errno;
  }
  fd_ = -1;
  if (ok) {
    int moved =
        keep_existing ? MoveNoReplace(path_, target_) : ::rename(path_.c_str(), target_.c_str());
    if (moved != 0) {
      ok = false;
      error = errno;
    }
  }
  if (!ok) {
    if (!path_.empty()) ::unlink(path_.c_str());
    path_.clear();
    errno = error;
    return false;
  }
  path_.clear();
  SyncFolderOf(target_);
  return true;
}

}  // namespace varnel::platform
