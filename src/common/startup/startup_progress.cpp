/*
 * Keeps a single process-wide start-up progress hook. Each set replaces the previous hook, and
 * reports are dropped while the hook is empty.
 */
#include "common/startup/startup_progress.h"

namespace varnel {
namespace {

std::function<void(const StartupProgress&)>& Hook() {
  static std::function<void(const StartupProgress&)> hook;
  return hook;
}

}  // namespace

void SetStartupProgressHook(std::function<void(const StartupProgress&)> hook) {
  Hook() = std::move(hook);
}

void ReportStartupProgress(const StartupProgress& progress) {
  if (auto& hook = Hook()) hook(progress);
}

}  // namespace varnel
