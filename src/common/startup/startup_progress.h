// What the start-up is waiting for, for a window that shows it to the
// operator. The start-up reports; a window installs the hook. Without one,
// reports go nowhere.
#pragma once

#include <functional>

namespace varnel {

enum class StartupStep {
  kInStoreConnect,  // opening the in-store server connection
};

struct StartupProgress {
  StartupStep step;
  int attempt;   // 1 for the first
  int attempts;  // the most there can be
};

// The hook may be called on another thread than the one that installed it.
void SetStartupProgressHook(std::function<void(const StartupProgress&)> hook);
void ReportStartupProgress(const StartupProgress& progress);

}  // namespace varnel
