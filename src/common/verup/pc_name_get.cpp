/*
 * Reads the computer's host name, giving "" and a logged error when the platform call raises.
 */
#include "common/verup/pc_name_get.h"

#include "common/log/log.h"
#include "platform/process/computer_name.h"
#include "platform/runtime/error.h"

namespace varnel {

std::string PcNameGet() {
  try {
    return platform::ComputerName();
  } catch (...) {
    LogError("PcNameGet", platform::CaughtError().Description());
    return "";
  }
}

}  // namespace varnel
