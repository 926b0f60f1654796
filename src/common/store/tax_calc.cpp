#include "common/store/tax_calc.h"

#include <cstdint>

namespace varnel {
namespace {

// Every step works on exact fractions num / den with den > 0: binary floating
// point turns exact prices such as 110 yen at 10% into 10.000000000000014 and
// rounds them up to a wrong tax. The magnitudes involved (a 32-bit amount
// times 100 or a 16-bit rate) stay far inside 64 bits.
struct Fraction {
  std::int64_t num = 0;
  std::int64_t den = 1;
};

std::int64_t Sign(std::int64_t v) { return (v > 0) - (v < 0); }

std::int64_t Abs(std::int64_t v) { return v < 0 ? -v : v; }

// Cut toward zero.
std::int64_t Fix(Fraction x) { return x.num / x.den; }

// Fix, plus one unit toward the sign when the first decimal is above 4, that
// is when the dropped part is at least one half.
std::int64_t RoundHalfAway(Fraction x) {
  return Fix(x) + (2 * Abs(x.num % x.den) >= x.den ? Sign(x.num) : 0);
}

// Fix, plus one unit toward the sign when anything was dropped.
std::int64_t RoundAway(Fraction x) { return Fix(x) + (x.num % x.den != 0 ? Sign(x.num) : 0); }

// A 32-bit target takes a value only when it fits; otherwise the step has
// overflowed and the target keeps what it had.
void Store(std::int32_t& target, std::int64_t value) {
  if (value >= INT32_MIN && value <= INT32_MAX) target = static_cast<std::int32_t>(value);
}

}  // namespace

int TaxCalc(std::int32_t amount, std::string_view tax_kind, std::int16_t rate,
            std::string_view rounding_kind, std::int32_t& net_amount, std::int32_t& tax) {
  tax = 0;
  if (tax_kind == "2") {
    net_amount = amount;
  } else if (tax_kind == "1") {
    // amount x rate / 100, the product taken in 64 bits
    Fraction t{static_cast<std::int64_t>(amount) * rate, 100};
    if (rounding_kind == "0") {
      Store(tax, RoundHalfAway(t));
    } else if (rounding_kind == "1") {
      Store(tax, Fix(t));
    } else if (rounding_kind == "2") {
      Store(tax, RoundAway(t));
    }
    net_amount = amount;
  } else if (tax_kind == "0") {
    // The amount without tax: amount / (rate / 100 + 1) = amount x 100 / (100 + rate).
    // At a rate of -100 the division fails and e keeps its starting 0.
    Fraction e;
    std::int64_t divisor = 100 + static_cast<std::int64_t>(rate);
    if (divisor != 0) {
      e.num = static_cast<std::int64_t>(amount) * 100 * Sign(divisor);
      e.den = Abs(divisor);
    }
    // amount - e
    Fraction x{static_cast<std::int64_t>(amount) * e.den - e.num, e.den};
    if (rounding_kind == "0") {
      std::int32_t n = 0;
      Store(n, RoundHalfAway(e));
      Store(tax, static_cast<std::int64_t>(amount) - n);
      net_amount = n;
    } else if (rounding_kind == "1" || rounding_kind == "2") {
      Store(tax, rounding_kind == "1" ? Fix(x) : RoundAway(x));
      Store(net_amount, static_cast<std::int64_t>(amount) - tax);
    } else {
      net_amount = amount;
    }
  }
  return 0;
}

}  // namespace varnel
