/*
 * Reads the host name and the effective user's name from the system; if either cannot be read,
 * kErrInvalidCall is raised with the system's reason.
 */
#include "platform/process/computer_name.h"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/runtime/error.h"

namespace varnel::platform {

std::string ComputerName() {
  // Linux names are at most 64 bytes; the extra room tells a cut name apart.
  char name[256] = {};
  // Passing one byte less than the buffer keeps its last byte zero, so the name is always
  // terminated even if gethostname cuts it.
  if (::gethostname(name, sizeof name - 1) != 0) {
    Raise(kErrInvalidCall, "", std::string("gethostname: ") + std::strerror(errno));
  }
  return name;
}

std::string UserName() {
  const uid_t uid = ::geteuid();
  long hint = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(hint > 0 ? static_cast<std::size_t>(hint) : 1024);
  passwd entry{};
  passwd* found = nullptr;
  int rc;
  // ERANGE means the entry did not fit, so the buffer doubles and the call repeats; with no
  // sysconf hint it starts at 1024 bytes.
  while ((rc = ::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found)) == ERANGE) {
    buffer.resize(buffer.size() * 2);
  }
  if (rc != 0 || found == nullptr || found->pw_name == nullptr) {
    std::string why = rc != 0 ? std::strerror(rc) : "no entry in the password database";
    Raise(kErrInvalidCall, "", "user id " + std::to_string(uid) + ": " + why);
  }
  return found->pw_name;
}

}  // namespace varnel::platform
