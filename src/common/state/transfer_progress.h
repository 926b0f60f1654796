// The bytes of the FTP transfers an operation runs, reported as its progress
// while they move.
#pragma once

#include <string>

#include "common/state/progress.h"
#include "platform/wininet/transfer_observer.h"

namespace varnel {

class TransferProgress {
 public:
  // While the object lives, the calling thread's transfers report `step`
  // (kSending or kReceiving) of `item` for `operation` with their bytes.
  // Nothing is counted when no program shows progress.
  TransferProgress(ProgressStep step, std::string operation, std::string item);
  ~TransferProgress();
  TransferProgress(const TransferProgress&) = delete;
  TransferProgress& operator=(const TransferProgress&) = delete;

 private:
  bool installed_ = false;
  platform::TransferObserver previous_;
};

}  // namespace varnel
