#include "common/state/transfer_progress.h"

namespace varnel {

TransferProgress::TransferProgress(ProgressStep step, std::string operation, std::string item) {
  if (!ProgressShown()) return;
  installed_ = true;
  previous_ =
      platform::SetTransferObserver([step, operation = std::move(operation),
                                     item = std::move(item)](const platform::TransferBytes& bytes) {
        // The first report of a step is its start (done 0); the callback
        // says 0 too before the first byte.
        if (bytes.done == 0) return;
        ReportProgress({step, operation, item, bytes.done, bytes.total});
      });
}

TransferProgress::~TransferProgress() {
  if (installed_) platform::SetTransferObserver(std::move(previous_));
}

}  // namespace varnel
