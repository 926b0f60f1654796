/*
 * Decides once per process whether another instance of the same executable already holds a lock.
 * It tries a lock file in the runtime folder first and one in the program folder second. TryLock
 * opens each file without following symlinks and asks for a non-blocking exclusive flock; on
 * success the descriptor stays open, so the lock lasts until the process ends. A busy lock answers
 * at once. Only when no path can be locked is the reason kept for InstanceLockProblem.
 */
#include "platform/process/single_instance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "platform/files/paths.h"

namespace varnel::platform {
namespace {

// FNV-1a: a stable file name for any executable path.
std::uint64_t PathKey(const std::string& path) {
  std::uint64_t h = 1469598103934665603ull;
  for (unsigned char c : path) {
    h ^= c;
    h *= 1099511628211ull;
  }
  return h;
}

// The name holds both the user id and the path key, so each user and each executable path gets its
// own file. An unset or empty XDG_RUNTIME_DIR falls back to /tmp.
std::string RuntimeLockPath() {
  const char* run = std::getenv("XDG_RUNTIME_DIR");
  std::string folder = run && *run ? run : "/tmp";
  char name[96];
  std::snprintf(name, sizeof name, "/varnel-instance-%u-%016llx.lock",
                static_cast<unsigned>(getuid()),
                static_cast<unsigned long long>(PathKey(ExecutablePath())));
  return folder + name;
}

// The program folder is the executable's own: its name is key enough.
std::string ProgramLockPath() {
  return ProgramFolder() + "/." + ExeName() + "-" + std::to_string(getuid()) + ".lock";
}

enum class Lock { kTaken, kBusy, kUnavailable };

Lock TryLock(const std::string& path, std::string& problem) {
  // No symlink following: the folder may be shared with other users.
  int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  // On success fd is never closed, and that open descriptor is what holds the lock.
  if (fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) == 0) return Lock::kTaken;  // held until the end
  int error = errno;
  if (fd >= 0) close(fd);
  // Only EWOULDBLOCK from flock means another holder. A failed open or any other flock error
  // appends "path: reason" to problem, joined by "; ", and makes the path unavailable.
  if (fd >= 0 && error == EWOULDBLOCK) return Lock::kBusy;
  problem += (problem.empty() ? "" : "; ") + path + ": " + std::strerror(error);
  return Lock::kUnavailable;
}

// Empty until OtherInstanceRuns finds every path unavailable.
std::string& Problem() {
  static std::string problem;
  return problem;
}

bool OtherInstanceRuns() {
  std::string problem;
  // Runtime path first: a taken or busy answer there ends the loop, so the program folder is tried
  // only when the runtime folder fails.
  for (const std::string& path : {RuntimeLockPath(), ProgramLockPath()}) {
    Lock lock = TryLock(path, problem);
    if (lock != Lock::kUnavailable) return lock == Lock::kBusy;
  }
  Problem() =
      "no instance lock could be taken (" + problem + "); a second instance would not be refused";
  return false;
}

}  // namespace

bool PrevInstance() {
  // Initialized thread-safely on the first call only, so the lock is taken once and later calls
  // repeat that answer.
  static const bool other = OtherInstanceRuns();
  return other;
}

std::string InstanceLockProblem() { return Problem(); }

}  // namespace varnel::platform
