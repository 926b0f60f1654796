// Listing the top-level windows (EnumWindows) and their visibility
// (IsWindowVisible), over X11: the programs' top-level windows, top of the
// stacking order first; visible means viewable (mapped, as its parents are).
#pragma once

#include <cstdint>
#include <functional>

#include "platform/windows/window_handle.h"

namespace varnel::platform {

// Calls `callback` with each top-level window and `value` until it returns 0
// (false). True when the list could be read (false without a display).
using EnumWindowsCallback = std::function<std::int32_t(WindowHandle, std::intptr_t)>;
bool EnumWindows(const EnumWindowsCallback& callback, std::intptr_t value);

bool IsWindowVisible(WindowHandle window);

}  // namespace varnel::platform
