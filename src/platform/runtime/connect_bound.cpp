/*
 * Keeps one process-wide bound in an atomic, so any thread can set or read it. The value -1 marks
 * it unset, so a negative seconds passed to SetConnectBound also reads as unset.
 */
#include "platform/runtime/connect_bound.h"

#include <atomic>

namespace varnel::platform {
namespace {

std::atomic<long> bound{-1};  // -1: none

}  // namespace

void SetConnectBound(std::optional<long> seconds) { bound = seconds ? *seconds : -1; }

std::optional<long> ConnectBound() {
  const long seconds = bound.load();
  if (seconds < 0) return std::nullopt;
  return seconds;
}

long BoundedConnectSeconds(long own) {
  const long seconds = bound.load();
  return seconds < 0 ? own : seconds;
}

}  // namespace varnel::platform
