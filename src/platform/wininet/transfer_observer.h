// The bytes of a running FTP transfer, for a program that shows them while
// they move. The observer belongs to the calling thread and sees the
// transfers that thread runs; without one the transport does no counting.
#pragma once

#include <cstdint>
#include <functional>

namespace varnel::platform {

struct TransferBytes {
  bool upload = false;
  std::int64_t done = 0;
  std::int64_t total = -1;  // -1 while not known (a server that gave no size)
};

using TransferObserver = std::function<void(const TransferBytes&)>;

// Makes `observer` (empty: none) the calling thread's; returns the one before.
TransferObserver SetTransferObserver(TransferObserver observer);
bool TransferObserved();
// For the transport: tells the thread's observer. Never throws.
void ReportTransfer(const TransferBytes& bytes);

}  // namespace varnel::platform
