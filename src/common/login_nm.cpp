/*
 * Returns the account's user name; if the platform call throws, the executable name, the tag
 * LoginNm and the error description are logged, and the result is empty.
 */
#include "common/login_nm.h"

#include "common/log.h"
#include "platform/computer_name.h"
#include "platform/error.h"
#include "platform/paths.h"

namespace varnel {

std::string LoginNm() {
  try {
    return platform::UserName();
  } catch (...) {
    std::string line = platform::ExeName() + "(LoginNm):" + platform::CaughtError().Description();
    ErrLogOut(line, "YES");
    return "";
  }
}

}  // namespace varnel
