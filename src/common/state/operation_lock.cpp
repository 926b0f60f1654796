#include "common/state/operation_lock.h"

#include "common/state/progress.h"
#include "platform/files/paths.h"

namespace varnel {

OperationLock::OperationLock(const std::string& name) {
  lock_.Lock(platform::ProgramFolder() + "/." + name + ".lock", [&name] {
    ReportProgress({ProgressStep::kWaiting, name, name});
  });
}

}  // namespace varnel
