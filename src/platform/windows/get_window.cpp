/*
 * Finds a window's neighbours in stacking order. Level builds the list of the window's level, top
 * first, and GetWindow and LevelWindows read from it. A window in the top-level list uses that
 * list; any other window takes its parent's children from XQueryTree.
 */
#include "platform/windows/get_window.h"

#include <algorithm>
#include <vector>

#include "platform/windows/x_connection.h"

namespace varnel::platform {
namespace {

// The windows of the window's level, top first; empty when it is unknown.
std::vector<xcb_window_t> Level(xcb_window_t window) {
  std::vector<xcb_window_t> top_level = XTopLevelWindows();
  if (std::find(top_level.begin(), top_level.end(), window) != top_level.end()) return top_level;
  auto tree = XQueryTree(window);
  if (!tree || tree->parent == XCB_WINDOW_NONE) return {};
  auto siblings = XQueryTree(tree->parent);
  if (!siblings) return {};
  // XQueryTree lists children bottom first, so the list is reversed to put the top first.
  return {siblings->children.rbegin(), siblings->children.rend()};
}

}  // namespace

WindowHandle GetWindow(WindowHandle handle, std::uint32_t relation) {
  const auto window = static_cast<xcb_window_t>(handle);
  if (window == XCB_WINDOW_NONE) return 0;
  const std::vector<xcb_window_t> level = Level(window);
  if (level.empty()) return 0;
  const auto at = std::find(level.begin(), level.end(), window);
  switch (relation) {
    case kGwHwndFirst:
      return level.front();
    case kGwHwndLast:
      return level.back();
    case kGwHwndNext:
      // With the level w1, w2, w3 (top first), Next of w2 gives w3 and Next of w3 gives 0.
      return at != level.end() && at + 1 != level.end() ? *(at + 1) : 0;
    case kGwHwndPrev:
      return at != level.end() && at != level.begin() ? *(at - 1) : 0;
    default:
      return 0;
  }
}

std::vector<WindowHandle> LevelWindows(WindowHandle handle) {
  const auto window = static_cast<xcb_window_t>(handle);
  if (window == XCB_WINDOW_NONE) return {};
  const std::vector<xcb_window_t> level = Level(window);
  return {level.begin(), level.end()};
}

}  // namespace varnel::platform
