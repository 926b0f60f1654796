// The first message of the TDS protocol, for a look at an SQL server that
// needs no login: a server answers a PRELOGIN before anything else.
#pragma once

#include <string>
#include <string_view>

namespace varnel::platform::db {

// A PRELOGIN packet (client version, no encryption) as a client sends it.
std::string TdsPreloginPacket();

// Whether `answer` begins like a server's reply to it (a tabular-result packet).
bool IsTdsReply(std::string_view answer);

}  // namespace varnel::platform::db
