/*
 * Fills FileFacts for a path mapped to a local one. stat gives existence, kind, permission bits
 * and the owner and group ids, which are turned into names; access() then tests reading and
 * writing for this account. ModeText prints permission bits as four octal digits.
 */
#include "platform/files/file_facts.h"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/files/access_problem.h"
#include "platform/files/paths.h"

namespace varnel::platform {
namespace {

// An id with no account entry is shown as its number, e.g. "1005".
std::string UserName(uid_t uid) {
  if (const passwd* user = ::getpwuid(uid)) return user->pw_name;
  return std::to_string(uid);
}

std::string GroupName(gid_t gid) {
  if (const group* g = ::getgrgid(gid)) return g->gr_name;
  return std::to_string(gid);
}

}  // namespace

FileFacts LookAtPath(std::string_view path) {
  FileFacts facts;
  const std::string local = MapPath(path);
  struct stat st {};
  if (::stat(local.c_str(), &st) != 0) {
    // Missing is no problem; a folder on the way that is closed to this
    // account is.
    if (errno != ENOENT && errno != ENOTDIR) facts.problem = AccessProblem(local, errno, R_OK);
    return facts;
  }
  facts.exists = true;
  facts.folder = S_ISDIR(st.st_mode);
  facts.mode = st.st_mode & 07777;
  facts.owner = UserName(st.st_uid);
  facts.group = GroupName(st.st_gid);
  // access() checks with the process's real ids, so the answer reflects this account rather than
  // the mode bits alone.
  facts.readable = ::access(local.c_str(), R_OK) == 0;
  facts.writable = ::access(local.c_str(), W_OK) == 0;
  return facts;
}

std::string ModeText(unsigned mode) {
  char text[8];
  // Bits above 07777 are dropped and the text is zero-padded: 0100644 gives "0644".
  std::snprintf(text, sizeof text, "%04o", mode & 07777);
  return text;
}

}  // namespace varnel::platform
