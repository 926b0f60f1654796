#include "common/state/progress.h"

namespace varnel {
namespace {

std::function<void(const Progress&)>& Hook() {
  static std::function<void(const Progress&)> hook;
  return hook;
}

}  // namespace

void SetProgressHook(std::function<void(const Progress&)> hook) { Hook() = std::move(hook); }

bool ProgressShown() { return static_cast<bool>(Hook()); }

void ReportProgress(const Progress& progress) {
  // Showing progress must never break the operation.
  try {
    if (auto& hook = Hook()) hook(progress);
  } catch (...) {
  }
}

}  // namespace varnel
