// Built-in network addresses are settings too (section "Endpoints" of the
// settings file); their defaults stay on this machine.
#pragma once

#include <string>

#include "platform/wininet/wininet.h"

namespace varnel {

// Endpoints/CentralAddress: default of SQLSERVER/ADDRESS and ADDRESS2.
std::string BuiltInCentralAddress();
// Endpoints/HeadOfficeAddress: the head-office server of the central login.
std::string HeadOfficeAddress();
// Endpoints/DefaultUpdateHost: the FTP host of the uploads and the fallback of
// the version update.
std::string DefaultUpdateHost();
// Endpoints/PubFolderHost: the FTP host whose update files lie under the
// public folder; empty by default, so no host is taken for it.
std::string PubFolderHost();
// Endpoints/FtpTls and FtpCaFile: FTP over TLS for the uploads, the log
// shipping, the version update and the FTP login test. FtpTls is "try"
// (default), "require" or "off", without regard to case; any other value is
// taken as "require", so that a misspelt value never weakens the check.
// FtpCaFile: the CA certificates (PEM) that "require" checks the server's
// certificate against; empty for the system's.
platform::FtpTls FtpTlsSettings();
// SQLSERVER/TDSVersion: the protocol version spoken to SQL servers reached
// through FreeTDS (default "7.4"; "7.1" to "7.3" for older servers).
std::string SqlServerProtocolVersion();

}  // namespace varnel
