// The fraction to cut off an amount to bring it to a round figure.
#pragma once

#include <string_view>

#include "platform/text/currency.h"

namespace varnel {

// Kind "1": down to a multiple of 10, "2": of 5, "3": of 100, toward zero; the
// fraction carries the amount's sign. Any other kind, or an amount of 0, gives 0.
platform::Currency FractionGet(platform::Currency amount, std::string_view kind);

}  // namespace varnel
