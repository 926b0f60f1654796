// "Let pending window messages be processed": long waits of the common module
// call DoEvents between rounds. The window installs the real pump; without a
// window it does nothing.
#pragma once

#include <functional>

namespace varnel::platform {

void SetMessagePump(std::function<void()> pump);
void DoEvents();

}  // namespace varnel::platform
