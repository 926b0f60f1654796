/*
 * Installs the given clock on construction and puts the real clock back on destruction.
 */
#include "support/pinned_clock.h"

#include <utility>

namespace varnel::testing {

PinnedClock::PinnedClock(std::function<platform::DateTime()> clock) {
  platform::SetClock(std::move(clock));
}

PinnedClock::~PinnedClock() { platform::ResetClock(); }

}  // namespace varnel::testing
