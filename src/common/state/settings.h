// The two writers of single settings.
#pragma once

#include <cstdint>

namespace varnel {

// Wake/ErrSts of the error-state file: "0" for 0, "1" for anything else.
void ErrStsSet(std::int16_t& flag);
// Wake/WakeInit of the settings file: "0" for 0, "1" for anything else.
void WakeInitSet(std::int16_t& flag);

}  // namespace varnel
