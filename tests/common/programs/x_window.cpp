// A program with one top-level window, for the window tests. It names the
// window in _NET_WM_NAME and WM_NAME (UTF-8), or with --legacy-name in
// WM_NAME alone as Latin-1 STRING; --hidden leaves it unmapped. With --framed
// the window sits inside a frame, as a window manager puts it: the frame on
// the root holds a decoration on top and, below it, a wrapper holding the
// window, which carries WM_STATE. Once the window is up, RECORD receives its
// id. The program ends with 0 when asked to close the window
// (WM_DELETE_WINDOW), with 3 when the display goes.
// Usage: x_window RECORD TITLE [--hidden] [--legacy-name] [--framed]
#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

xcb_atom_t Atom(xcb_connection_t* c, const char* name) {
  xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
      c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
  xcb_atom_t atom = XCB_ATOM_NONE;
  if (reply) atom = reply->atom;
  std::free(reply);
  return atom;
}

void SetText(xcb_connection_t* c, xcb_window_t w, xcb_atom_t property, xcb_atom_t type,
             const std::string& text) {
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, property, type, 8,
                      static_cast<uint32_t>(text.size()), text.data());
}

// UTF-8 to Latin-1, for the characters Latin-1 has.
std::string Latin1(const std::string& utf8) {
  std::string out;
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    unsigned char b = static_cast<unsigned char>(utf8[i]);
    if (b >= 0xC0 && i + 1 < utf8.size()) {
      out += static_cast<char>(((b & 0x1F) << 6) | (static_cast<unsigned char>(utf8[++i]) & 0x3F));
    } else {
      out += static_cast<char>(b);
    }
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return 100;
  bool hidden = false, legacy = false, framed = false;
  for (int i = 3; i < argc; ++i) {
    hidden |= std::strcmp(argv[i], "--hidden") == 0;
    legacy |= std::strcmp(argv[i], "--legacy-name") == 0;
    framed |= std::strcmp(argv[i], "--framed") == 0;
  }
  int screen_number = 0;
  xcb_connection_t* c = xcb_connect(nullptr, &screen_number);
  if (xcb_connection_has_error(c)) return 2;
  xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  const uint32_t events = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
  auto make = [&](xcb_window_t parent, uint32_t mask) {
    xcb_window_t made = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, made, parent, 10, 10, 200, 100, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, mask, &events);
    return made;
  };
  // The window that is mapped last: once it is, all are.
  xcb_window_t frame = XCB_WINDOW_NONE, wrapper = XCB_WINDOW_NONE, decoration = XCB_WINDOW_NONE;
  if (framed) {
    frame = make(screen->root, XCB_CW_EVENT_MASK);
    wrapper = make(frame, 0);
    decoration = make(frame, 0);
  }
  xcb_window_t w = make(framed ? wrapper : screen->root, XCB_CW_EVENT_MASK);
  if (framed) {
    const uint32_t normal_state[] = {1, XCB_WINDOW_NONE};
    const xcb_atom_t wm_state = Atom(c, "WM_STATE");
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, wm_state, wm_state, 32, 2, normal_state);
  }
  const std::string title = argv[2];
  if (legacy) {
    SetText(c, w, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, Latin1(title));
  } else {
    const xcb_atom_t utf8 = Atom(c, "UTF8_STRING");
    SetText(c, w, Atom(c, "_NET_WM_NAME"), utf8, title);
    SetText(c, w, XCB_ATOM_WM_NAME, utf8, title);
  }
  const xcb_atom_t protocols = Atom(c, "WM_PROTOCOLS"), close = Atom(c, "WM_DELETE_WINDOW");
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, protocols, XCB_ATOM_ATOM, 32, 1, &close);
  const xcb_window_t last = framed ? frame : w;
  if (!hidden) {
    for (xcb_window_t m : {w, wrapper, decoration, frame}) {
      if (m != XCB_WINDOW_NONE) xcb_map_window(c, m);
    }
  }
  xcb_flush(c);

  auto record = [&] {
    const std::string path = argv[1], partial = path + ".partial";
    if (FILE* f = std::fopen(partial.c_str(), "w")) {
      std::fprintf(f, "%u\n", w);
      std::fclose(f);
      std::rename(partial.c_str(), path.c_str());
    }
  };
  if (hidden) record();
  while (xcb_generic_event_t* event = xcb_wait_for_event(c)) {
    const uint8_t type = event->response_type & 0x7F;
    if (type == XCB_MAP_NOTIFY &&
        reinterpret_cast<xcb_map_notify_event_t*>(event)->window == last) {
      record();
    }
    if (type == XCB_CLIENT_MESSAGE) {
      auto* message = reinterpret_cast<xcb_client_message_event_t*>(event);
      if (message->type == protocols && message->data.data32[0] == close) {
        std::free(event);
        xcb_disconnect(c);
        return 0;
      }
    }
    std::free(event);
  }
  return 3;
}
