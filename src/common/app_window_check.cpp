#include "common/app_window_check.h"

#include <string>

#include "platform/windows/get_window.h"
#include "platform/windows/get_window_text.h"
#include "platform/windows/message_pump.h"

namespace varnel {

int AppWindowCheck(platform::WindowHandle window) {
  static constexpr const char* kWords[] = {"Borkel.net", "tervin", "TERVIN", "Borkel"};
  const platform::WindowHandle last = platform::GetWindow(window, platform::kGwHwndLast);
  platform::WindowHandle current = platform::GetWindow(window, platform::kGwHwndFirst);
  // A window that goes away during the walk ends it (the next of a window
  // that is gone is none), rather than walking for ever.
  while (current != last && current != 0) {
    const std::string title = platform::GetWindowText(current);
    if (!title.empty()) {
      for (const char* word : kWords) {
        if (title.find(word) != std::string::npos) return 1;
      }
    }
    current = platform::GetWindow(current, platform::kGwHwndNext);
    platform::DoEvents();
  }
  return 0;
}

}  // namespace varnel
