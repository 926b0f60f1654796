// The system's clock as a test pins it, for as long as the object lives; the
// real clock again afterwards. Without a clock given, the test pins it later
// with platform::SetClock and the object only gives the real one back.
#pragma once

#include <functional>

#include "platform/text/clock.h"

namespace varnel::testing {

class PinnedClock {
 public:
  PinnedClock() = default;
  explicit PinnedClock(std::function<platform::DateTime()> clock);
  ~PinnedClock();
  PinnedClock(const PinnedClock&) = delete;
  PinnedClock& operator=(const PinnedClock&) = delete;
};

}  // namespace varnel::testing
