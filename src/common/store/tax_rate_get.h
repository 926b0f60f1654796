// The consumption tax rate in force on a date.
#pragma once

#include <cstdint>

#include "platform/text/clock.h"

namespace varnel {

// NewTaxRate from NewTaxStart on, OldTaxRate before it (percent).
std::int16_t TaxRateGet(platform::DateTime date);

}  // namespace varnel
