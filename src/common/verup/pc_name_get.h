// The computer name, by which (or by the user name) a PC finds its row of the
// version-management table.
#pragma once

#include <string>

namespace varnel {

// The host name, whole; "" when it cannot be read (the failure is logged).
std::string PcNameGet();

}  // namespace varnel
