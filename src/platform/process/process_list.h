// Stands in for the process list of Windows Management Instrumentation (the
// query "Select * from Win32_Process"): the running processes, read from
// /proc, each with its id and caption.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace varnel::platform {

struct ProcessEntry {
  int ProcessID = 0;
  // The file name of the process's executable ("BorkelCTI.exe"). Where the
  // executable cannot be read (another user's process, a kernel thread), the
  // name the kernel keeps for the process, which is the same file name cut
  // to 15 bytes.
  std::string Caption;
};

// The running processes in process-id order. Processes that end during the
// walk, and ended ones still waiting for their parent, are left out. Raises
// error 5 when the process list cannot be read.
std::vector<ProcessEntry> ProcessList();

// The caption of one running process now; nothing when it has ended.
std::optional<std::string> ProcessCaption(int pid);

}  // namespace varnel::platform
