// Stands in for GetComputerNameA and the UserName property of the scripting
// network object ("WScript.Network"): the host's name and the name of the
// user the process runs as.
#pragma once

#include <string>

namespace varnel::platform {

// The host name (gethostname), whole: never padded or cut. Raises error 5
// when the system cannot tell it.
std::string ComputerName();

// The name that the password database gives the process's effective user id.
// Environment variables such as USER or LOGNAME are not consulted: any caller
// can set them. Raises error 5 when the id has no entry.
std::string UserName();

}  // namespace varnel::platform
