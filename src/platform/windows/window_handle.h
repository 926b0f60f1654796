// A window as the window functions name it: the X window id of a top-level
// window (the client window, not a window manager's frame); 0 is none.
#pragma once

#include <cstdint>

namespace varnel::platform {

using WindowHandle = std::uint64_t;

}  // namespace varnel::platform
