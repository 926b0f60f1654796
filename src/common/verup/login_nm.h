// The name of the logged-on user, the other name a PC's row of the
// version-management table may carry.
#pragma once

#include <string>

namespace varnel {

// The name of the user the process runs as; "" when it cannot be read (the
// failure is logged).
std::string LoginNm();

}  // namespace varnel
