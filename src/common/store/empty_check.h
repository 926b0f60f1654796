// The empty-text test.
#pragma once

#include <cstdint>
#include <string_view>

namespace varnel {

// True (-1) for the empty text, a missing one included; false (0) otherwise.
std::int16_t EmptyCheck(std::string_view text = {});

}  // namespace varnel
