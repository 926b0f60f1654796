/*
 * Tests an FTP login by opening a session with the given data and closing it again at once.
 */
#include "common/upload/ftp_connect.h"

#include "common/log/log.h"
#include "config/endpoints.h"
#include "platform/runtime/error.h"

namespace varnel {

platform::Variant FtpConnect(Drovik& ftp, const std::string& host, const std::string& user,
                             const std::string& password) {
  try {
    ftp.RemoteHost(host);
    ftp.User(user);
    ftp.Password(password);
    ftp.PassiveFlag(true);
    ftp.Tls(FtpTlsSettings());
    ftp.OpenSession();
    // A zero handle means OpenSession returned without a session, which is reported as false
    // rather than as an error.
    if (ftp.hFTP() != 0) {
      ftp.CloseSession();
      return platform::Variant(true);
    }
    return platform::Variant(false);
  } catch (...) {
    LogError("FtpConnect", platform::CaughtError().Description());
    return platform::Variant();
  }
}

}  // namespace varnel
