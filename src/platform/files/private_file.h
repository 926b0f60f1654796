// Files that hold secrets or the shop's records: readable and writable by
// their owner only, or, in a folder its group shares, also by the group as
// far as the caller allows.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

namespace varnel::platform {

// Creates the file (empty) when missing and gives it mode 0600, or in a
// folder its group shares 0600 plus `group` of the owner's bits (060: the
// group reads and writes; 040: it reads), so that no content ever sits in it
// with a wider mode. A file of another account that this one may open keeps
// its mode. False on failure, with the path and the reason in `problem`.
bool MakePrivateFile(std::string_view path, mode_t group = 0, std::string* problem = nullptr);

}  // namespace varnel::platform
