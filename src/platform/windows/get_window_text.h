// A window's title (GetWindowText), over X11: _NET_WM_NAME in UTF-8, else
// WM_NAME (UTF-8, or Latin-1 for the older STRING type). Titles stay UTF-8,
// so every character arrives, also those no ANSI code page holds.
#pragma once

#include <string>

#include "platform/windows/window_handle.h"

namespace varnel::platform {

// The title, empty when the window has none or does not exist.
std::string GetWindowText(WindowHandle window);

}  // namespace varnel::platform
