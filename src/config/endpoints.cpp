/*
 * Reads the program's network addresses, its FTP over TLS choice and the SQL Server protocol
 * version from the settings file in the program folder. Each value is read afresh at every call,
 * with nothing cached. Addresses fall back to the loopback address unless a caller passes another
 * fallback. The TLS text is turned into a mode that defaults to trying TLS.
 */
#include "config/endpoints.h"

#include "platform/files/paths.h"
#include "platform/files/private_profile.h"
#include "platform/text/ascii_text.h"

namespace varnel {
namespace {

// Loopback, so that nothing leaves the machine unless the shop says so.
constexpr std::string_view kLoopback = "127.0.0.1";

// Each call reads the file again, so a value changed in the file takes effect at the next call.
std::string Setting(std::string_view section, std::string_view key, std::string_view fallback) {
  return platform::GetPrivateProfileString(section, key, fallback,
                                           platform::ProgramFolder() + "/BrontalPro.ini");
}

std::string Endpoint(std::string_view key, std::string_view fallback = kLoopback) {
  return Setting("Endpoints", key, fallback);
}

}  // namespace

std::string BuiltInCentralAddress() { return Endpoint("CentralAddress"); }

std::string HeadOfficeAddress() { return Endpoint("HeadOfficeAddress"); }

std::string DefaultUpdateHost() { return Endpoint("DefaultUpdateHost"); }

std::string PubFolderHost() { return Endpoint("PubFolderHost", ""); }

platform::FtpTls FtpTlsSettings() {
  using platform::EqualsNoCase;
  using platform::FtpTlsMode;
  const std::string value = Endpoint("FtpTls", "try");
  platform::FtpTls tls;
  // Examples: "TRY" or an empty value give kTry, "Off" gives kOff, and "yes" or "requier" give
  // kRequire.
  if (value.empty() || EqualsNoCase(value, "try")) {
    tls.mode = FtpTlsMode::kTry;
  } else if (EqualsNoCase(value, "off")) {
    tls.mode = FtpTlsMode::kOff;
  } else {
    tls.mode = FtpTlsMode::kRequire;
  }
  tls.ca_file = Endpoint("FtpCaFile", "");
  return tls;
}

std::string SqlServerProtocolVersion() { return Setting("SQLSERVER", "TDSVersion", "7.4"); }

}  // namespace varnel
