#include "common/store/fraction_get.h"

#include <cstdint>

namespace varnel {

platform::Currency FractionGet(platform::Currency amount, std::string_view kind) {
  using platform::Currency;
  if (amount.Raw() == 0 || kind.empty()) return {};
  std::int64_t step = 0;
  if (kind == "1") {
    step = 10;
  } else if (kind == "2") {
    step = 5;
  } else if (kind == "3") {
    step = 100;
  } else {
    return {};
  }
  // Taken arithmetically rather than from the last digits of the decimal
  // text, so that 12.5 gives 2.5 and not 5. The remainder keeps the amount's sign.
  return Currency::FromRaw(amount.Raw() % (step * Currency::kScale));
}

}  // namespace varnel
