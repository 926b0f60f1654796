/*
 * Closes another program's window found by its title. The window enumeration fills WindowDic with
 * visible titles and handles, and ProcessDel posts the quit message to the match.
 */
#include "common/store/process_del.h"

#include "common/log/log.h"
#include "common/state/state.h"
#include "platform/runtime/error.h"
#include "platform/windows/enum_windows.h"
#include "platform/windows/get_window_text.h"
#include "platform/windows/post_message.h"

namespace varnel {

int ProcessDel(const platform::Variant&, const std::string& title) {
  try {
    CommonState& s = State();
    // WindowDic is emptied first, so windows seen by an earlier call cannot match.
    s.WindowDic.clear();
    platform::EnumWindows(EnumWindowsProc, 0);
    if (auto found = s.WindowDic.find(title); found != s.WindowDic.end()) {
      // The message is posted, not sent: the call returns without waiting for the program to end.
      platform::PostMessage(found->second, platform::kWmQuit, 0, 0);
    }
    return -1;
  } catch (...) {
    LogError("ProcessDel", platform::CaughtError().Description(), "NO");
    return 0;
  }
}

std::int32_t EnumWindowsProc(platform::WindowHandle window, std::intptr_t) {
  if (platform::IsWindowVisible(window)) State().WindowDic[WindowTextGet(window)] = window;
  return -1;
}

std::string WindowTextGet(platform::WindowHandle window) { return platform::GetWindowText(window); }

}  // namespace varnel
