/*
 * Reads VerUp/RequireChecksum from BrontalPro.ini in the program folder; a missing key reads as 0,
 * so false.
 */
#include "common/verup/update_settings.h"

#include "platform/files/paths.h"
#include "platform/files/private_profile.h"

namespace varnel {

bool RequireChecksum() {
  return platform::GetPrivateProfileInt("VerUp", "RequireChecksum", 0,
                                        platform::ProgramFolder() + "/BrontalPro.ini") != 0;
}

}  // namespace varnel
