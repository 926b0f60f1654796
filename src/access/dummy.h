// Cutting the extension off a path.
#pragma once

#include <string>

namespace varnel {

// The text before the last "." of `path` (which may be a folder's dot).
// Raises error 5 when `path` holds no ".".
std::string ExtRemove(const std::string& path);

}  // namespace varnel
