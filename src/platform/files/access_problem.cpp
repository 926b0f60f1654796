/*
 * Builds the explanation for an access failure. For EACCES or EPERM it finds what blocks the
 * effective user: a folder on the path without search permission, the file itself, or the folder
 * where the file would be made. It then reports that item's owner, group and mode and suggests a
 * chmod, adduser or new login. PathThere and RequireAccess stat a mapped path and raise with this
 * text, so a refusal is never reported as a missing file. User and group lookups use the reentrant
 * getpwuid_r and getgrgid_r.
 */
#include "platform/files/access_problem.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/files/folder_sync.h"
#include "platform/files/paths.h"
#include "platform/runtime/error.h"

namespace varnel::platform {
namespace {

// The part of the system's databases a message needs: names, and who is
// listed in a group.
struct Account {
  std::string name;  // empty when the id has no entry
  // Only meaningful when name is set; ListedInGroup checks the name before using it.
  gid_t primary = static_cast<gid_t>(-1);
};

Account AccountOf(uid_t uid) {
  std::vector<char> buffer(4096);
  passwd entry{};
  passwd* found = nullptr;
  // getpwuid_r reports ERANGE when the buffer is too small, so the buffer doubles from 4096 bytes
  // until the entry fits.
  while (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == ERANGE) {
    buffer.resize(buffer.size() * 2);
  }
  if (found == nullptr) return {};
  return {found->pw_name, found->pw_gid};
}

struct Group {
  std::string name;
  std::vector<std::string> members;
};

Group GroupOf(gid_t gid) {
  std::vector<char> buffer(4096);
  group entry{};
  group* found = nullptr;
  while (::getgrgid_r(gid, &entry, buffer.data(), buffer.size(), &found) == ERANGE) {
    buffer.resize(buffer.size() * 2);
  }
  // An unknown group is named by its number, so a message still has something to show.
  if (found == nullptr) return {std::to_string(gid), {}};
  Group g{found->gr_name, {}};
  for (char** m = found->gr_mem; m && *m; ++m) g.members.emplace_back(*m);
  return g;
}

std::string UserText(uid_t uid) {
  std::string name = AccountOf(uid).name;
  return name.empty() ? "uid " + std::to_string(uid) : name;
}

// The process has the group now (it may be listed in the group database and
// still lack it until the next login).
bool ProcessHasGroup(gid_t gid) {
  if (::getegid() == gid) return true;
  // getgroups(0, nullptr) returns the count of supplementary groups. If the second call fails, the
  // process counts as not having the group.
  const int count = ::getgroups(0, nullptr);
  std::vector<gid_t> groups(count > 0 ? static_cast<std::size_t>(count) : 0);
  if (count > 0 && ::getgroups(count, groups.data()) < 0) return false;
  for (gid_t g : groups) {
    if (g == gid) return true;
  }
  return false;
}

bool ListedInGroup(const Account& account, gid_t gid, const Group& group) {
  if (account.name.empty()) return false;
  // Listing covers both the primary group from the passwd entry and the member list of the group
  // entry.
  if (account.primary == gid) return true;
  for (const std::string& member : group.members) {
    if (member == account.name) return true;
  }
  return false;
}

std::string ModeText(mode_t mode) {
  char text[8];
  // Example: a regular file's mode 0100640 prints as 0640, because the file-type bits are masked
  // off.
  std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
  return text;
}

// Permission bits as chmod spells them: r, w, x.
std::string Letters(int bits) {
  std::string letters;
  if (bits & R_OK) letters += 'r';
  if (bits & W_OK) letters += 'w';
  if (bits & X_OK) letters += 'x';
  return letters;
}

// What is closed to the account: the first folder on the way it may not
// search, else the file itself, else (no file) the folder it would be made in.
struct Closed {
  std::string path;
  bool is_file = false;
  int need = 0;  // R_OK, W_OK, X_OK bits
  const char* doing = "";
  struct stat st {};
};

// Walks each folder prefix from the root ("/a", "/a/b", ...) and checks search permission with the
// effective ids; the first refused folder wins. Returns false when the blocking item cannot be
// stat'ed, and the caller then gives only the system text.
bool FindClosed(const std::string& path, int want, Closed& closed) {
  for (std::size_t slash = path.find('/', 1); slash != std::string::npos;
       slash = path.find('/', slash + 1)) {
    const std::string folder = path.substr(0, slash);
    if (::faccessat(AT_FDCWD, folder.c_str(), X_OK, AT_EACCESS) != 0 && errno == EACCES) {
      closed = {folder, false, X_OK, "search it", {}};
      return ::stat(folder.c_str(), &closed.st) == 0;
    }
  }
  if (::stat(path.c_str(), &closed.st) == 0) {
    int need = 0;
    for (int bit : {R_OK, W_OK}) {
      if ((want & bit) && ::faccessat(AT_FDCWD, path.c_str(), bit, AT_EACCESS) != 0) need |= bit;
    }
    // need holds the wanted bits that faccessat refuses. When none is refused, the wanted
    // read/write bits are used anyway, or R_OK when none were asked for.
    if (need == 0) need = want & (R_OK | W_OK);
    if (need == 0) need = R_OK;
    closed.path = path;
    closed.is_file = !S_ISDIR(closed.st.st_mode);
    closed.need = need;
    closed.doing = need == (R_OK | W_OK) ? "read and write it"
                   : need == W_OK        ? "write it"
                                         : "read it";
    return true;
  }
  // The file is absent, so making it needs write and search permission on its folder.
  closed = {FolderOf(path), false, W_OK | X_OK, "make files in it", {}};
  return ::stat(closed.path.c_str(), &closed.st) == 0;
}

std::string Refusal(const std::string& path, int want) {
  const std::string denied = std::strerror(EACCES);
  Closed closed;
  // A relative or empty path, or an item that cannot be found, gives only the plain system text.
  if (path.empty() || path.front() != '/' || !FindClosed(path, want, closed)) return denied;

  const uid_t uid = ::geteuid();
  const Account account = AccountOf(uid);
  const std::string who = account.name.empty() ? "uid " + std::to_string(uid) : account.name;
  const Group group = GroupOf(closed.st.st_gid);
  const std::string owner = UserText(closed.st.st_uid);
  const std::string what =
      (closed.is_file ? std::string("the file") : "the folder " + closed.path) + " (owner " +
      owner + ", group " + group.name + ", mode " + ModeText(closed.st.st_mode) + ")";
  std::string text = denied + ": " + what + " does not let the account " + who + " " + closed.doing;

  // The group's rwx bits sit at shift 3. Example: mode 0750 gives 5 (r-x), which covers a need of
  // R_OK|X_OK but not W_OK.
  const int group_bits = static_cast<int>((closed.st.st_mode >> 3) & 07);
  const bool group_may = (group_bits & closed.need) == closed.need;
  const std::string open_to_group =
      "sudo chmod g+" + Letters(closed.need) + " " + ShellQuoted(closed.path);
  // The advice depends on how the account relates to the item. Its owner can chmod it. A process
  // already in the item's group needs the group bits widened. A listed member whose group bits
  // would suffice must log in again. Anyone else must join the group, and may also need the group
  // bits widened.
  if (closed.st.st_uid == uid) {
    text +=
        "; its owner can open it: chmod u+" + Letters(closed.need) + " " + ShellQuoted(closed.path);
  } else if (ProcessHasGroup(closed.st.st_gid)) {
    text += "; the group " + group.name + " may not " + closed.doing + ": " +
            (closed.st.st_uid == 0 ? std::string("root") : owner + " or root") +
            " can let it: " + open_to_group;
  } else if (group_may && ListedInGroup(account, closed.st.st_gid, group)) {
    text += "; the account was added to the group " + group.name +
            " after this session began: log in again (or run: newgrp " + group.name + ")";
  } else {
    // An account without a name (a numeric id) cannot be named to adduser.
    const std::string add = account.name.empty() ? "add the account to the group " + group.name
                                                 : "add the account to the group " + group.name +
                                                       ": sudo adduser " + who + " " + group.name;
    text += "; " + add;
    if (!group_may) {
      text += "; the group may not " + std::string(closed.doing) + " either: " + open_to_group;
    }
  }
  return text;
}

[[noreturn]] void RaiseAccess(const std::string& path, int error, int want) {
  // Refusals raise permission denied; any other errno raises the path/file access error. Both
  // carry the path and the explanation.
  Raise(error == EACCES || error == EPERM ? kErrPermissionDenied : kErrPathFileAccess, "",
        path + ": " + AccessProblem(path, error, want));
}

}  // namespace

std::string ShellQuoted(const std::string& text) {
  // Plain paths go as they are; others in double quotes, as log lines double
  // every apostrophe.
  bool plain = !text.empty();
  for (unsigned char c : text) {
    if (!(std::isalnum(c) || c >= 0x80 || std::strchr("/._-+:@%,=", c) != nullptr)) plain = false;
  }
  if (plain) return text;
  std::string quoted = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\' || c == '$' || c == '`') quoted += '\\';
    quoted += c;
  }
  return quoted + "\"";
}

std::string AccessProblem(const std::string& path, int error, int want) {
  if (error == EACCES || error == EPERM) return Refusal(path, want);
  return std::strerror(error);
}

bool PathThere(std::string_view path) {
  const std::string local = MapPath(path);
  struct stat st {};
  if (::stat(local.c_str(), &st) == 0) return true;
  // ENOENT and ENOTDIR mean the path is really missing. Any other stat error, such as EACCES from
  // a closed folder on the way, raises.
  if (errno == ENOENT || errno == ENOTDIR) return false;
  RaiseAccess(local, errno, R_OK);
}

void RequireAccess(std::string_view path, int want) {
  const std::string local = MapPath(path);
  struct stat st {};
  if (::stat(local.c_str(), &st) != 0) {
    // A missing path passes. For an existing one, faccessat with AT_EACCESS checks `want` against
    // the effective ids.
    if (errno == ENOENT || errno == ENOTDIR) return;
    RaiseAccess(local, errno, want);
  }
  if (::faccessat(AT_FDCWD, local.c_str(), want, AT_EACCESS) != 0) RaiseAccess(local, errno, want);
}

}  // namespace varnel::platform
