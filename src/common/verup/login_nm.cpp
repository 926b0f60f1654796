/*
 * Reads the user name the process runs as, giving "" and a logged error when the platform call
 * raises.
 */
#include "common/verup/login_nm.h"

#include "common/log/log.h"
#include "platform/process/computer_name.h"
#include "platform/runtime/error.h"

namespace varnel {

std::string LoginNm() {
  try {
    return platform::UserName();
  } catch (...) {
    LogError("LoginNm", platform::CaughtError().Description());
    return "";
  }
}

}  // namespace varnel
