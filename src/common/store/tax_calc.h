// Splits an amount into net amount and consumption tax.
#pragma once

#include <cstdint>
#include <string_view>

namespace varnel {

// Tax kind: "0" the amount includes the tax, "1" the tax is added to it, "2"
// no tax. Rounding kind: "0" half away from zero, "1" toward zero, "2" away
// from zero. Sets tax (0 for unknown codes) and, for a known tax kind, the net
// amount. A result that does not fit 32 bits leaves its output as it was.
// Always returns 0.
int TaxCalc(std::int32_t amount, std::string_view tax_kind, std::int16_t rate,
            std::string_view rounding_kind, std::int32_t& net_amount, std::int32_t& tax);

}  // namespace varnel
