// The fixed version record of an executable (four 16-bit words), read from
// the ELF section our build stamps into every program.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace varnel::platform {

struct FixedFileVersion {
  std::uint16_t major = 0, minor = 0, build = 0, revision = 0;
};

// The record of the file at `path` (a Windows or local path), or nothing when
// the file is missing, unreadable or carries no record.
std::optional<FixedFileVersion> GetFileVersion(std::string_view path);

}  // namespace varnel::platform
