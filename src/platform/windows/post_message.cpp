#include "platform/windows/post_message.h"

#include <cstdlib>

#include "platform/windows/x_connection.h"

namespace varnel::platform {

bool PostMessage(WindowHandle handle, std::uint32_t message, std::uintptr_t, std::intptr_t) {
  if (message != kWmClose && message != kWmQuit) return false;
  xcb_connection_t* c = XConnection();
  const auto window = static_cast<xcb_window_t>(handle);
  if (!c || window == XCB_WINDOW_NONE) return false;
  // The window must exist, as a posted message needs a live window.
  auto* attributes =
      xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr);
  if (!attributes) return false;
  std::free(attributes);

  xcb_client_message_event_t request{};
  request.response_type = XCB_CLIENT_MESSAGE;
  request.format = 32;
  request.window = window;
  request.type = XAtom("WM_PROTOCOLS");
  request.data.data32[0] = XAtom("WM_DELETE_WINDOW");
  request.data.data32[1] = XCB_CURRENT_TIME;
  // With no event mask the event goes to the program that made the window.
  xcb_void_cookie_t sent = xcb_send_event_checked(c, 0, window, XCB_EVENT_MASK_NO_EVENT,
                                                  reinterpret_cast<const char*>(&request));
  xcb_generic_error_t* error = xcb_request_check(c, sent);
  const bool delivered = error == nullptr;
  std::free(error);
  return delivered;
}

}  // namespace varnel::platform
