// Byte counts as the operator reads them on the terminal.
#pragma once

#include <cstdint>
#include <string>

namespace varnel::cli {

// "0 B" to "1023 B"; above, binary units with three significant digits at
// most, rounded half up: "1.0 KiB", "9.9 KiB", "10 KiB", "1023 KiB",
// "1.0 MiB", ... up to EiB. A count that would round to 1024 of a unit is
// shown in the next one. "?" for a negative (unknown) count.
std::string ByteText(std::int64_t bytes);

}  // namespace varnel::cli
