// Reading a whole file at once.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace varnel::platform {

// The bytes of the file at `path` (a Windows or local path); nothing when it
// cannot be read, with the reason in `error` (empty when it is missing).
std::optional<std::string> ReadWholeFile(std::string_view path, std::string* error = nullptr);

}  // namespace varnel::platform
