#include "common/store/app_window_check.h"

#include <string>
#include <vector>

#include "platform/windows/get_window.h"
#include "platform/windows/get_window_text.h"
#include "platform/windows/message_pump.h"

namespace varnel {

int AppWindowCheck(platform::WindowHandle window) {
  static constexpr const char* kWords[] = {"Borkel.net", "tervin", "TERVIN", "Borkel"};
  // One listing for the whole walk, from the first window down to, but not
  // including, the last. Asking for each next window would list the level
  // again at every step, and a window that closed meanwhile has no next: the
  // walk would end there. A window gone since the listing has no title and is
  // passed over.
  const std::vector<platform::WindowHandle> level = platform::LevelWindows(window);
  for (std::size_t i = 0; i + 1 < level.size(); ++i) {
    const std::string title = platform::GetWindowText(level[i]);
    if (!title.empty()) {
      for (const char* word : kWords) {
        if (title.find(word) != std::string::npos) return 1;
      }
    }
    platform::DoEvents();
  }
  return 0;
}

}  // namespace varnel
