/*
 * Picks the rate by date; NewTaxStart itself already takes the new rate.
 */
#include "common/store/tax_rate_get.h"

#include "common/state/state.h"

namespace varnel {

std::int16_t TaxRateGet(platform::DateTime date) {
  const CommonState& state = State();
  return date >= state.NewTaxStart ? state.NewTaxRate : state.OldTaxRate;
}

}  // namespace varnel
