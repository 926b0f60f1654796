// Stands in for the FileLen function: the size of a file.
#pragma once

#include <cstdint>
#include <string_view>

namespace varnel::platform {

// The size in bytes. Raises error 53 when there is no such file.
std::uint64_t FileLen(std::string_view path);

}  // namespace varnel::platform
