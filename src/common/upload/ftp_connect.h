// The FTP login test.
#pragma once

#include <string>

#include "ftp/drovik.h"
#include "platform/text/variant.h"

namespace varnel {

// Logs in with the host, user and password on the object's own port, with
// FTP over TLS as the settings file says, and logs out again: true when the login worked, false
// when not, Empty after a run-time error (logged).
platform::Variant FtpConnect(Drovik& ftp, const std::string& host, const std::string& user,
                             const std::string& password);

}  // namespace varnel
