// Stands in for the FileDateTime function: when a file was last changed.
#pragma once

#include <string_view>

#include "platform/clock.h"

namespace varnel::platform {

// The local date and time of the file's last change, to whole seconds.
// Raises error 53 when there is no such file.
DateTime FileDateTime(std::string_view path);

}  // namespace varnel::platform
