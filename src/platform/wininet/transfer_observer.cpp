/*
 * Keeps one observer per thread, which SetTransferObserver swaps in and ReportTransfer calls with
 * the current byte counts.
 */
#include "platform/wininet/transfer_observer.h"

#include <utility>

namespace varnel::platform {
namespace {

TransferObserver& Observer() {
  thread_local TransferObserver observer;
  return observer;
}

}  // namespace

TransferObserver SetTransferObserver(TransferObserver observer) {
  // std::exchange installs the new observer and returns the previous one, so a caller can put it
  // back when done.
  return std::exchange(Observer(), std::move(observer));
}

bool TransferObserved() { return static_cast<bool>(Observer()); }

void ReportTransfer(const TransferBytes& bytes) {
  // Showing the bytes must never break the transfer.
  try {
    if (const TransferObserver& observer = Observer()) observer(bytes);
  } catch (...) {
  }
}

}  // namespace varnel::platform
