// Ends the running CTI program so that the version update can replace it.
#pragma once

#include <cstdint>
#include <string>

namespace varnel {

// Ends the first process, in process-id order, whose program file is
// "BorkelCTI.exe" or, as a Linux build may be called, "BorkelCTI" (letter case
// as written), without notice and without waiting for it. True (-1) when
// such a process was found, even if the end was refused; false (0) when none
// runs or the process list cannot be read (then logged). The argument is not
// consulted: the program looked for is always BorkelCTI.
std::int16_t ExeWakeEnd(const std::string& name);

}  // namespace varnel
