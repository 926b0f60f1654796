#include "platform/single_instance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace varnel::platform {
namespace {

std::string SelfExePath() {
  std::error_code ec;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : exe.string();
}

// FNV-1a: a stable file name for any executable path.
std::uint64_t PathKey(const std::string& path) {
  std::uint64_t h = 1469598103934665603ull;
  for (unsigned char c : path) {
    h ^= c;
    h *= 1099511628211ull;
  }
  return h;
}

std::string LockFolder() {
  if (const char* run = std::getenv("XDG_RUNTIME_DIR"); run && *run) return run;
  return "/tmp";
}

bool TakeLock() {
  char name[96];
  std::snprintf(name, sizeof name, "/varnel-instance-%u-%016llx.lock",
                static_cast<unsigned>(getuid()),
                static_cast<unsigned long long>(PathKey(SelfExePath())));
  std::string path = LockFolder() + name;
  // No symlink following: the folder may be shared with other users.
  int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return true;                             // cannot tell: let this one run
  if (flock(fd, LOCK_EX | LOCK_NB) == 0) return true;  // held until the process ends
  bool busy = errno == EWOULDBLOCK;
  close(fd);
  return !busy;
}

}  // namespace

bool PrevInstance() {
  static const bool first = TakeLock();
  return !first;
}

}  // namespace varnel::platform
