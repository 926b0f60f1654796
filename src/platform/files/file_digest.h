// SHA-256 digests of files, and checksum files as sha256sum writes them
// ("<64 hex digits>  <name>"), to tell a whole download from a damaged one.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace varnel::platform {

// The digest of the file's bytes as 64 lower-case hex digits; nothing when
// the file cannot be read.
std::optional<std::string> FileSha256(std::string_view path);

// The digest on the first line of a checksum file, lower-cased; nothing when
// the file cannot be read or its first line holds no SHA-256 digest.
std::optional<std::string> ReadSha256File(std::string_view path);

}  // namespace varnel::platform
