#include "platform/files/group_share.h"

#include <linux/posix_acl.h>
#include <linux/posix_acl_xattr.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstdint>

#include "platform/files/folder_sync.h"

namespace varnel::platform {
namespace {

std::uint32_t Little(const unsigned char* p, int bytes) {
  std::uint32_t value = 0;
  for (int i = bytes - 1; i >= 0; --i) value = (value << 8) | p[i];
  return value;
}

// The default ACL as the kernel stores it: a version word, then entries of
// tag, permissions and id, little-endian. The group may write when its
// entry allows it and the mask, where there is one, does too.
bool DefaultAclLetsGroupWrite(const std::string& folder) {
  unsigned char buffer[4 + 8 * 64];
  const ssize_t size =
      ::getxattr(folder.c_str(), "system.posix_acl_default", buffer, sizeof buffer);
  if (size < 4 || Little(buffer, 4) != POSIX_ACL_XATTR_VERSION) return false;
  bool group = false, mask = true;
  for (ssize_t at = 4; at + 8 <= size; at += 8) {
    const std::uint32_t tag = Little(buffer + at, 2);
    const bool write = (Little(buffer + at + 2, 2) & ACL_WRITE) != 0;
    if (tag == ACL_GROUP_OBJ) group = write;
    if (tag == ACL_MASK) mask = write;
  }
  return group && mask;
}

bool Shared(const std::string& folder, gid_t* group) {
  struct stat st {};
  if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || (st.st_mode & S_IWGRP) == 0) {
    return false;
  }
  if (group) *group = st.st_gid;
  return (st.st_mode & S_ISGID) != 0 || DefaultAclLetsGroupWrite(folder);
}

mode_t WithGroup(mode_t mode, mode_t group_max) {
  return mode | (((mode & 0700) >> 3) & group_max);
}

}  // namespace

bool IsGroupShared(const std::string& folder) { return Shared(folder, nullptr); }

mode_t SharedMode(const std::string& path, mode_t mode, mode_t group_max) {
  if (WithGroup(mode, group_max) == mode || !IsGroupShared(FolderOf(path))) return mode;
  return WithGroup(mode, group_max);
}

void ShareWithGroup(int fd, const std::string& path, mode_t group_max) {
  struct stat st {};
  gid_t group = 0;
  if (::fstat(fd, &st) != 0 || !Shared(FolderOf(path), &group)) return;
  // Without setgid on the folder a new file has the maker's own group; the
  // folder's is the one that shares it. Refused where the account is no
  // member, and for a file of another account, which then stays as it is:
  // opening it worked, so it is usable.
  if (st.st_gid != group && ::fchown(fd, static_cast<uid_t>(-1), group) != 0) {
    // Kept as it is.
  }
  const mode_t mode = st.st_mode & 07777;
  if (WithGroup(mode, group_max) != mode && ::fchmod(fd, WithGroup(mode, group_max)) != 0) {
    // Kept as it is.
  }
}

}  // namespace varnel::platform
