// Whether a window of the store system is open, by words in window titles.
#pragma once

#include "platform/windows/window_handle.h"

namespace varnel {

// 1 when a window of the given window's level, from the top of the stacking
// order down to but not including the bottom one, has a title containing
// "Borkel.net", "tervin", "TERVIN" or "Borkel" (exact case); else 0. Pending
// window messages are processed between windows.
int AppWindowCheck(platform::WindowHandle window);

}  // namespace varnel
