// Walking the windows of one level in stacking order (GetWindow), over X11.
// The level of a top-level window is the list of EnumWindows; the level of
// any other window is its siblings. The top of the stacking order is first.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/windows/window_handle.h"

namespace varnel::platform {

inline constexpr std::uint32_t kGwHwndFirst = 0;
inline constexpr std::uint32_t kGwHwndLast = 1;
inline constexpr std::uint32_t kGwHwndNext = 2;
inline constexpr std::uint32_t kGwHwndPrev = 3;

// The first, last, next (below) or previous (above) window of the given
// window's level; 0 when there is none.
WindowHandle GetWindow(WindowHandle window, std::uint32_t relation);

// The windows of the given window's level, top first, from one listing;
// empty when the window is unknown. Each GetWindow call lists the level
// anew, so a walk over a level takes this once instead.
std::vector<WindowHandle> LevelWindows(WindowHandle window);

}  // namespace varnel::platform
