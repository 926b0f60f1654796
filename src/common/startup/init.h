// The start-up sequence of the common module.
#pragma once

#include <cstdint>

namespace varnel {

// Reads the settings, opens the local database, runs the in-store step, reads
// the central addresses, creates the dialing component, reads the shop's
// identity and store variables, and closes the local database again.
// 0 when every step ran, -1 after a logged failure.
std::int16_t Init();

}  // namespace varnel
