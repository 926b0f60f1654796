// One file added to a new archive as a member: level-2 header, then the data
// compressed with -lh5-, or stored (-lh0-) when that does not make it smaller.
#pragma once

#include <string>

#include "platform/lzh/archive_file.h"

namespace varnel::platform::lzh {

enum class MemberResult { kAdded, kUnreadable, kTooLarge, kWriteFailed };

// Adds the file at the local path `path` under `name` (ANSI bytes). On
// success `method` holds the method used; otherwise `error` tells why.
MemberResult AddFileMember(ArchiveFile& archive, const std::string& path, const std::string& name,
                           std::string& method, std::string& error);

}  // namespace varnel::platform::lzh
