// Why this account was refused a file and what would let it in, for the
// messages of every failure a person meets on the shared program folder: a
// permission problem is named as one, never taken for a missing file.
#pragma once

#include <string>
#include <string_view>

namespace varnel::platform {

// The reason for `error` (an errno) met on `path`, without the path itself.
// For a refusal (EACCES, EPERM) it names what is closed to this account,
// `want` being the access asked for (R_OK, W_OK, both): a folder on the way
// that it may not search, the file, or the folder it would be made in, with
// owner, group and mode, and says what to do: "add the account to the group
// varnel: sudo adduser NAME varnel", or which bits the owner or root must
// give the group. Other errors give their system text.
std::string AccessProblem(const std::string& path, int error, int want);

// `text` as a word of a command that a message suggests: as it is when plain,
// else in double quotes.
std::string ShellQuoted(const std::string& text);

// Whether there is a file or folder at `path` (a Windows or local path).
// Raises error 70 with the AccessProblem when this account cannot tell (a
// folder on the way is closed to it): a permission problem is not a missing
// file.
bool PathThere(std::string_view path);

// Raises error 70 with the AccessProblem when `path` cannot be looked at or
// exists but this account may not have `want` of it. Returns otherwise,
// also when it does not exist.
void RequireAccess(std::string_view path, int want);

}  // namespace varnel::platform
