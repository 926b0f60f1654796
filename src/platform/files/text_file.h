// Appending to text files that several programs may write at once.
#pragma once

#include <string>
#include <string_view>

namespace varnel::platform {

// Appends `bytes` (one whole line, its end included) to the file at the local
// path `path`, creating it when missing (writable by the group too in a
// folder its group shares), in a single write with O_APPEND so that lines of
// concurrent writers never interleave. Each line goes to the file that is at
// the path at the moment of the call. The line (and the file's name) is on
// the disk when the call returns. False on failure, with the reason in
// `error`.
bool AppendLine(const std::string& path, std::string_view bytes, std::string* error = nullptr);

}  // namespace varnel::platform
