#include "platform/windows/x_connection.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <memory>

namespace varnel::platform {
namespace {

struct Display {
  std::string name;
  xcb_connection_t* connection = nullptr;
  xcb_window_t root = XCB_WINDOW_NONE;
  std::map<std::string, xcb_atom_t> atoms;

  ~Display() { Disconnect(); }
  void Disconnect() {
    if (connection) xcb_disconnect(connection);
    connection = nullptr;
    root = XCB_WINDOW_NONE;
    atoms.clear();
  }
};

Display& TheDisplay() {
  static Display display;
  return display;
}

template <typename T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

template <typename T>
Reply<T> Owned(T* reply) {
  return Reply<T>(reply, &std::free);
}

// The client window a top-level window stands for: itself when it carries
// WM_STATE or nothing inside does, else the first such window below it.
xcb_window_t ClientWindow(xcb_window_t top) {
  const xcb_atom_t wm_state = XAtom("WM_STATE");
  std::deque<xcb_window_t> queue = {top};
  while (!queue.empty()) {
    xcb_window_t w = queue.front();
    queue.pop_front();
    if (XGetProperty(w, wm_state)) return w;
    if (auto tree = XQueryTree(w)) {
      queue.insert(queue.end(), tree->children.rbegin(), tree->children.rend());
    }
  }
  return top;
}

}  // namespace

xcb_connection_t* XConnection() {
  Display& d = TheDisplay();
  const char* variable = std::getenv("DISPLAY");
  const std::string name = variable ? variable : "";
  if (d.connection) {
    // Reading what is pending notices a server that went away; nothing here
    // asks for events, so whatever arrives can go.
    while (xcb_generic_event_t* pending = xcb_poll_for_event(d.connection)) std::free(pending);
    if (name != d.name || xcb_connection_has_error(d.connection)) d.Disconnect();
  }
  if (!d.connection && !name.empty()) {
    int screen_number = 0;
    xcb_connection_t* c = xcb_connect(name.c_str(), &screen_number);
    if (xcb_connection_has_error(c)) {
      xcb_disconnect(c);
      return nullptr;
    }
    xcb_screen_iterator_t screen = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; i < screen_number && screen.rem; ++i) xcb_screen_next(&screen);
    d.connection = c;
    d.name = name;
    d.root = screen.data->root;
  }
  return d.connection;
}

xcb_window_t XRootWindow() {
  if (!XConnection()) return XCB_WINDOW_NONE;
  return TheDisplay().root;
}

xcb_atom_t XAtom(const char* name) {
  xcb_connection_t* c = XConnection();
  if (!c) return XCB_ATOM_NONE;
  auto& atoms = TheDisplay().atoms;
  if (auto found = atoms.find(name); found != atoms.end()) return found->second;
  auto reply = Owned(xcb_intern_atom_reply(
      c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr));
  if (!reply) return XCB_ATOM_NONE;
  return atoms[name] = reply->atom;
}

std::optional<XProperty> XGetProperty(xcb_window_t window, xcb_atom_t property) {
  xcb_connection_t* c = XConnection();
  if (!c || property == XCB_ATOM_NONE) return std::nullopt;
  // Titles are short; a megabyte is more than any window holds.
  auto reply = Owned(xcb_get_property_reply(
      c, xcb_get_property(c, 0, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 1 << 18), nullptr));
  if (!reply || reply->type == XCB_ATOM_NONE) return std::nullopt;
  const int length = xcb_get_property_value_length(reply.get());
  const char* value = static_cast<const char*>(xcb_get_property_value(reply.get()));
  return XProperty{reply->type, std::string(value, static_cast<std::size_t>(length))};
}

std::optional<XTree> XQueryTree(xcb_window_t window) {
  xcb_connection_t* c = XConnection();
  if (!c || window == XCB_WINDOW_NONE) return std::nullopt;
  auto reply = Owned(xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr));
  if (!reply) return std::nullopt;
  const xcb_window_t* children = xcb_query_tree_children(reply.get());
  XTree tree;
  tree.parent = reply->parent;
  tree.children.assign(children, children + xcb_query_tree_children_length(reply.get()));
  return tree;
}

std::vector<xcb_window_t> XTopLevelWindows() {
  std::vector<xcb_window_t> windows;
  auto tree = XQueryTree(XRootWindow());
  if (!tree) return windows;
  for (auto it = tree->children.rbegin(); it != tree->children.rend(); ++it) {
    windows.push_back(ClientWindow(*it));
  }
  return windows;
}

}  // namespace varnel::platform
