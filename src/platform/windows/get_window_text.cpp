#include "platform/windows/get_window_text.h"

#include "platform/text/ascii_text.h"
#include "platform/windows/x_connection.h"

namespace varnel::platform {
namespace {

std::string Latin1ToUtf8(const std::string& bytes) {
  std::string text;
  for (unsigned char b : bytes) {
    if (b < 0x80) {
      text += static_cast<char>(b);
    } else {
      text += static_cast<char>(0xC0 | (b >> 6));
      text += static_cast<char>(0x80 | (b & 0x3F));
    }
  }
  return text;
}

// A text property ends at its first NUL (further ones separate list items).
std::string FirstItem(const std::string& bytes) { return std::string(UpToNul(bytes)); }

}  // namespace

std::string GetWindowText(WindowHandle handle) {
  const auto window = static_cast<xcb_window_t>(handle);
  const xcb_atom_t utf8 = XAtom("UTF8_STRING");
  if (auto name = XGetProperty(window, XAtom("_NET_WM_NAME")); name && name->type == utf8) {
    return FirstItem(name->bytes);
  }
  auto name = XGetProperty(window, XCB_ATOM_WM_NAME);
  if (!name) return {};
  // STRING is Latin-1; COMPOUND_TEXT without escape sequences is too.
  return name->type == utf8 ? FirstItem(name->bytes) : Latin1ToUtf8(FirstItem(name->bytes));
}

}  // namespace varnel::platform
