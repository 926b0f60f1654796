// Folders a group shares. The installed program folder and drive root are
// setgid and carry a default ACL, so that every account of the group can use
// what any of them made there. The files and folders the system makes in
// such a folder get the owner's bits for the group too, whoever made them
// first, as git keeps a shared repository; elsewhere (a user's own build
// tree) the umask decides, as before.
#pragma once

#include <sys/types.h>

#include <string>

namespace varnel::platform {

// What the group may have at most: all the owner has, or reading only
// (a file of secrets).
inline constexpr mode_t kGroupAll = 070;
inline constexpr mode_t kGroupRead = 040;

// True when `folder` lets its group write and hands its group down to what
// is made in it (setgid), or carries a default ACL that lets the group write.
bool IsGroupShared(const std::string& folder);

// `mode` for a file or folder at `path`: in a folder its group shares, with
// the owner's bits copied to the group, up to `group_max`; else unchanged.
mode_t SharedMode(const std::string& path, mode_t mode, mode_t group_max = kGroupAll);

// Gives the open file `fd` at `path` its SharedMode. Where the call may not
// change the mode (a file of another account) the file stays as it is:
// opening it worked, so it is usable.
void ShareWithGroup(int fd, const std::string& path, mode_t group_max = kGroupAll);

}  // namespace varnel::platform
