// What an FTP failure met, in words for varnel's own line: the FTP layer's
// error code (a refused or silent server, a name that does not resolve), or
// the server's own words.
#pragma once

#include <cstdint>
#include <string>

namespace varnel::cli {

// `code` and `text` as the FTP session's error event gives them; `waited`:
// the seconds the failed call took.
std::string FtpCause(std::int32_t code, const std::string& text, const std::string& host,
                     std::int32_t port, double waited);

}  // namespace varnel::cli
