// Posting a message to another program's window (PostMessage), over X11.
// The close and quit messages become the polite close request of X
// (WM_DELETE_WINDOW), which the program answers as it would its close box;
// nothing is ever killed. Other messages have no counterpart.
#pragma once

#include <cstdint>

#include "platform/windows/window_handle.h"

namespace varnel::platform {

inline constexpr std::uint32_t kWmClose = 0x0010;
inline constexpr std::uint32_t kWmQuit = 0x0012;

// True when the request was sent; false for an unknown window, no display or
// a message without counterpart.
bool PostMessage(WindowHandle window, std::uint32_t message, std::uintptr_t wparam,
                 std::intptr_t lparam);

}  // namespace varnel::platform
