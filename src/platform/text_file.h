// Appending to text files that several programs may write at once.
#pragma once

#include <string>
#include <string_view>

namespace varnel::platform {

// Appends `bytes` (one whole line, its end included) to the file, creating it
// when missing, in a single write with O_APPEND so that lines of concurrent
// writers never interleave. False on failure, with the reason in `error`.
bool AppendLine(std::string_view path, std::string_view bytes, std::string* error = nullptr);

}  // namespace varnel::platform
