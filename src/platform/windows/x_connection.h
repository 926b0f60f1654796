// The process's connection to the X display named by DISPLAY, shared by the
// window functions. It is opened on first use and opened again when DISPLAY
// changes or the connection broke; without a display there is none.
#pragma once

#include <xcb/xcb.h>

#include <optional>
#include <string>
#include <vector>

namespace varnel::platform {

// Null when no display can be reached.
xcb_connection_t* XConnection();
xcb_window_t XRootWindow();
xcb_atom_t XAtom(const char* name);

// A property's bytes and type; nothing when the window lacks it.
struct XProperty {
  xcb_atom_t type = XCB_ATOM_NONE;
  std::string bytes;
};
std::optional<XProperty> XGetProperty(xcb_window_t window, xcb_atom_t property);

// The direct children of a window, bottom of the stacking order first, and
// its parent (XCB_WINDOW_NONE for the root or an unknown window).
struct XTree {
  xcb_window_t parent = XCB_WINDOW_NONE;
  std::vector<xcb_window_t> children;
};
std::optional<XTree> XQueryTree(xcb_window_t window);

// The top-level windows, top of the stacking order first. Under a window
// manager each frame stands for the client window inside it (the one with
// WM_STATE), so the list names the programs' own windows.
std::vector<xcb_window_t> XTopLevelWindows();

}  // namespace varnel::platform
