// Ending another program by the title of its window, and the window
// enumeration it stands on.
#pragma once

#include <cstdint>
#include <string>

#include "platform/text/variant.h"
#include "platform/windows/window_handle.h"

namespace varnel {

// Asks the visible top-level window with exactly this title to close (the
// quit message); of two such windows, the one enumerated later. True (-1),
// whether or not the title was found; false (0) after an error, logged.
// `first` is not read.
int ProcessDel(const platform::Variant& first, const std::string& title);

// The enumeration's callback: stores a visible window's handle under its
// title in WindowDic. Always true (-1), so the enumeration goes on.
std::int32_t EnumWindowsProc(platform::WindowHandle window, std::intptr_t value);

// The window's title text.
std::string WindowTextGet(platform::WindowHandle window);

}  // namespace varnel
