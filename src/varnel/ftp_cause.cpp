/*
 * Turns an FTP failure into the cause varnel prints: three error codes get a fixed phrase, a
 * failed connect is settled by a TCP probe of the host and port, and any other code falls back to
 * the server's own text behind "FTP: ".
 */
#include "varnel/ftp_cause.h"

#include <cmath>

#include "platform/network/tcp_probe.h"
#include "platform/text/translation.h"
#include "platform/wininet/wininet.h"

namespace varnel::cli {

std::string FtpCause(std::int32_t code, const std::string& text, const std::string& host,
                     std::int32_t port, double waited) {
  // The signed code is cast to unsigned long so that it compares with the error constants.
  switch (static_cast<unsigned long>(code)) {
    case platform::kErrorInternetCannotConnect: {
      // "Cannot connect" covers a refused port and a missing route: a short
      // look tells which.
      platform::ProbeRequest probe;
      probe.host = host;
      probe.port = port;
      return platform::ProbeTcp(probe).cause;
    }
    case platform::kErrorInternetTimeout:
      // lround rounds the seconds to a whole number, so a wait of 29.6 s prints as "30 s".
      return platform::Format(platform::Tr("no answer, timed out after %ld s"),
                              std::lround(waited));
    case platform::kErrorInternetNameNotResolved:
      return platform::Tr("host name not found");
    case platform::kErrorInternetConnectionAborted:
      return platform::Tr("the server dropped the connection");
    default:
      return "FTP: " + text;
  }
}

}  // namespace varnel::cli
