#include "common/state/settings.h"

#include "common/state/state.h"
#include "platform/files/private_profile.h"

namespace varnel {

// The platform's result is not examined: a failed write goes unnoticed.
void ErrStsSet(std::int16_t& flag) {
  platform::WritePrivateProfileString("Wake", "ErrSts", flag == 0 ? "0" : "1", State().ErrIniFile);
}

void WakeInitSet(std::int16_t& flag) {
  platform::WritePrivateProfileString("Wake", "WakeInit", flag == 0 ? "0" : "1", State().IniFile);
}

}  // namespace varnel
