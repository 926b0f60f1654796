/*
 * Answers EnumWindows and IsWindowVisible from the shared X connection: the top-level list comes
 * from XTopLevelWindows, and visibility from a single window-attributes request.
 */
#include "platform/windows/enum_windows.h"

#include <cstdlib>
#include <memory>

#include "platform/windows/x_connection.h"

namespace varnel::platform {

bool EnumWindows(const EnumWindowsCallback& callback, std::intptr_t value) {
  if (!XConnection()) return false;
  for (xcb_window_t window : XTopLevelWindows()) {
    // A callback result of 0 stops the walk, and the result is still true.
    if (callback(window, value) == 0) break;
  }
  return true;
}

bool IsWindowVisible(WindowHandle window) {
  xcb_connection_t* c = XConnection();
  if (!c || window == 0) return false;
  std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&std::free)> attributes(
      xcb_get_window_attributes_reply(
          c, xcb_get_window_attributes(c, static_cast<xcb_window_t>(window)), nullptr),
      &std::free);
  // No reply (an unknown window) counts as not visible; the reply is released with free.
  return attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
}

}  // namespace varnel::platform
