// A bound on every connection a run makes (the operator's --connect-timeout):
// the database logins and the FTP connects take it in place of their own
// timeouts. Unset, each keeps its own.
#pragma once

#include <optional>

namespace varnel::platform {

void SetConnectBound(std::optional<long> seconds);
std::optional<long> ConnectBound();

// `own` (seconds), or the bound when one is set.
long BoundedConnectSeconds(long own);

}  // namespace varnel::platform
