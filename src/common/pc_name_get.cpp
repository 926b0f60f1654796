/*
 * Returns the computer name; if the platform call throws, the failure is logged through ErrLogOut
 * under the tag PcNameGet and the result is an empty text.
 */
#include "common/pc_name_get.h"

#include "common/log.h"
#include "platform/computer_name.h"
#include "platform/error.h"
#include "platform/paths.h"

namespace varnel {

std::string PcNameGet() {
  try {
    return platform::ComputerName();
  } catch (...) {
    std::string line = platform::ExeName() + "(PcNameGet):" + platform::CaughtError().Description();
    ErrLogOut(line, "YES");
    return "";
  }
}

}  // namespace varnel
