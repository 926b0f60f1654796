/*
 * Starts a command line with a chosen window show mode, waits on the process, and returns its exit
 * code or the wait result.
 */
#include "common/store/exe_run_wait.h"

#include "platform/process/create_process.h"

namespace varnel {
namespace {

// Maps the caller's mode numbers to show-window constants; 1, 5 and any unlisted value give
// normal.
std::uint16_t ShowMode(std::int32_t window_mode) {
  switch (window_mode) {
    case 0:
      return platform::kSwHide;
    case 2:
      return platform::kSwShowMinimized;
    case 3:
      return platform::kSwShowMaximized;
    case 4:
      return platform::kSwShowNoActivate;
    case 6:
      return platform::kSwMinimize;
    default:
      return platform::kSwShowNormal;
  }
}

}  // namespace

std::int32_t ExeRunWait(const std::string& command_line, std::int32_t window_mode,
                        std::int32_t wait_ms) {
  platform::StartupInfo startup;
  startup.cb = 68;
  startup.dwFlags = platform::kStartfUseShowWindow;
  startup.wShowWindow = ShowMode(window_mode);
  platform::ProcessHandle process =
      platform::CreateProcess(command_line, true, platform::kNormalPriorityClass, startup);
  // A program that did not start fails the wait: -1 stays the result.
  std::int32_t result =
      static_cast<std::int32_t>(platform::WaitForSingleObject(process.get(), wait_ms));
  platform::GetExitCodeProcess(process.get(), result);
  // A wait of 0 leaves the program running. A wait of -1 has already waited until it ended, so
  // neither is terminated.
  if (wait_ms > 0) platform::TerminateProcess(process.get(), 0);
  platform::CloseHandle(process);
  return result;
}

}  // namespace varnel
