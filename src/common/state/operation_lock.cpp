/*
 * The constructor takes the operation's file lock, reporting kWaiting with the lock name as both
 * operation and item while another run holds it.
 */
#include "common/state/operation_lock.h"

#include "common/state/progress.h"
#include "platform/files/paths.h"
#include "platform/runtime/error.h"

namespace varnel {

OperationLock::OperationLock(const std::string& name) {
  const bool taken = lock_.Lock(platform::ProgramFolder() + "/." + name + ".lock", [&name] {
    ReportProgress({ProgressStep::kWaiting, name, name});
  });
  // The interrupted case is tested first, so a stopped wait raises kErrUserInterrupt instead of
  // the permission error.
  if (!taken && lock_.interrupted()) {
    platform::Raise(platform::kErrUserInterrupt, "OperationLock",
                    "the wait for the lock of " + name + " was interrupted, so nothing was done");
  }
  if (!taken) {
    platform::Raise(
        platform::kErrPermissionDenied, "OperationLock",
        "the lock of " + name + " cannot be taken, so nothing was done: " + lock_.problem());
  }
}

}  // namespace varnel
