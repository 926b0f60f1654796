#include "platform/windows/x_connection.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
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

// The client windows the top-level windows stand for: each itself when it
// carries WM_STATE or nothing inside does, else the first such window below
// it in breadth-first order. The searches go one depth at a time, all of them
// together, and each depth's requests are sent before any reply is read: the
// listing costs a few round trips whatever the number of windows.
std::vector<xcb_window_t> ClientWindows(const std::vector<xcb_window_t>& tops) {
  std::vector<xcb_window_t> clients = tops;
  xcb_connection_t* c = XConnection();
  const xcb_atom_t wm_state = XAtom("WM_STATE");
  if (!c || wm_state == XCB_ATOM_NONE) return clients;
  struct Search {
    std::size_t top;                  // index into `tops`
    std::vector<xcb_window_t> depth;  // the windows of one depth, in order
  };
  std::vector<Search> searches;
  for (std::size_t i = 0; i < tops.size(); ++i) searches.push_back({i, {tops[i]}});
  while (!searches.empty()) {
    std::vector<std::vector<xcb_get_property_cookie_t>> marks(searches.size());
    for (std::size_t s = 0; s < searches.size(); ++s) {
      for (xcb_window_t w : searches[s].depth) {
        marks[s].push_back(xcb_get_property(c, 0, w, wm_state, XCB_GET_PROPERTY_TYPE_ANY, 0, 0));
      }
    }
    std::vector<bool> found(searches.size(), false);
    for (std::size_t s = 0; s < searches.size(); ++s) {
      for (std::size_t k = 0; k < marks[s].size(); ++k) {
        auto reply = Owned(xcb_get_property_reply(c, marks[s][k], nullptr));
        if (!found[s] && reply && reply->type != XCB_ATOM_NONE) {
          clients[searches[s].top] = searches[s].depth[k];
          found[s] = true;
        }
      }
    }
    std::vector<std::vector<xcb_query_tree_cookie_t>> trees(searches.size());
    for (std::size_t s = 0; s < searches.size(); ++s) {
      if (found[s]) continue;
      for (xcb_window_t w : searches[s].depth) trees[s].push_back(xcb_query_tree(c, w));
    }
    std::vector<Search> deeper;
    for (std::size_t s = 0; s < searches.size(); ++s) {
      Search next{searches[s].top, {}};
      for (xcb_query_tree_cookie_t cookie : trees[s]) {
        auto reply = Owned(xcb_query_tree_reply(c, cookie, nullptr));
        if (!reply) continue;
        const xcb_window_t* children = xcb_query_tree_children(reply.get());
        // Top of the stacking order first.
        for (int i = xcb_query_tree_children_length(reply.get()) - 1; i >= 0; --i) {
          next.depth.push_back(children[i]);
        }
      }
      if (!next.depth.empty()) deeper.push_back(std::move(next));
    }
    searches = std::move(deeper);
  }
  return clients;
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
  auto tree = XQueryTree(XRootWindow());
  if (!tree) return {};
  return ClientWindows({tree->children.rbegin(), tree->children.rend()});
}

}  // namespace varnel::platform
