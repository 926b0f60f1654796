/*
 * Keeps one pump in a function-local static that SetMessagePump replaces and DoEvents calls only
 * when it is set.
 */
#include "platform/windows/message_pump.h"

namespace varnel::platform {
namespace {

std::function<void()>& Pump() {
  static std::function<void()> pump;
  return pump;
}

}  // namespace

void SetMessagePump(std::function<void()> pump) { Pump() = std::move(pump); }

void DoEvents() {
  if (auto& pump = Pump()) pump();
}

}  // namespace varnel::platform
