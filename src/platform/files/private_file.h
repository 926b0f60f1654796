// Files that hold secrets: readable and writable by their owner only.
#pragma once

#include <string_view>

namespace varnel::platform {

// Creates the file (empty) when missing and sets its mode to 0600, so that
// no content ever sits in it with a wider mode. False on failure.
bool MakePrivateFile(std::string_view path);

}  // namespace varnel::platform
