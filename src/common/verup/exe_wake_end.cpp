#include "common/verup/exe_wake_end.h"

#include <vector>

#include "common/log/log.h"
#include "platform/process/create_process.h"
#include "platform/process/process_list.h"
#include "platform/runtime/error.h"

namespace varnel {
namespace {

bool IsBorkelCti(const std::string& caption) {
  return caption == "BorkelCTI.exe" || caption == "BorkelCTI";
}

}  // namespace

std::int16_t ExeWakeEnd(const std::string& name) {
  static_cast<void>(name);
  std::vector<platform::ProcessEntry> processes;
  try {
    processes = platform::ProcessList();
  } catch (...) {
    LogError("ExeWakeEnd", platform::CaughtError().Description());
    return 0;
  }
  for (const platform::ProcessEntry& process : processes) {
    if (!IsBorkelCti(process.Caption)) continue;
    try {
      // Named again once opened: the id may have passed to another program
      // since the list was read, and the handle stays on the one it names now.
      platform::ProcessHandle handle = platform::OpenProcess(process.ProcessID);
      if (handle && IsBorkelCti(platform::ProcessCaption(process.ProcessID).value_or(""))) {
        platform::TerminateProcess(handle.get(), 0);
      }
    } catch (...) {
      // Found is found: a refused end does not change the answer.
    }
    return -1;
  }
  return 0;
}

}  // namespace varnel
