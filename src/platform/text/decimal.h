// The exact decimal number of the platform ("Decimal"), as ADO reads decimal
// and numeric columns: a whole number below 2^96 (up to 29 digits) with a
// sign and a scale of 0 to 28 places. Values are kept without trailing zeros
// after the point, so 1.50 and 1.5 are one value.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/text/currency.h"

namespace varnel::platform {

class Decimal {
 public:
  static constexpr int kMaxScale = 28;

  constexpr Decimal() = default;

  // A number as drivers and databases write it: an optional sign, digits
  // with at most one point, an optional exponent ("-1234.5000", "1.0e+20").
  // Nothing for any other text or for a value no Decimal holds exactly.
  static std::optional<Decimal> Parse(std::string_view text);
  static Decimal FromCurrency(Currency amount);

  // CStr: every digit, no exponent, no trailing zeros ("-0.0001", "12345678901234567890.5").
  std::string ToText() const;
  // CDbl: the nearest double.
  double ToDouble() const;
  // The Currency of the same value; nothing when it has more than four
  // places or lies beyond the range of Currency.
  std::optional<Currency> ToCurrency() const;

  // Rounded to a whole number: half to even as CInt and CLng round, or half
  // away from zero as Format does.
  enum class Rounding { HalfToEven, HalfAwayFromZero };
  Decimal RoundedToWhole(Rounding rounding) const;
  // The value as a 64-bit whole number; nothing when it has places or does
  // not fit.
  std::optional<std::int64_t> ToWhole() const;

  friend bool operator==(const Decimal&, const Decimal&) = default;

 private:
  using Magnitude = unsigned __int128;
  Decimal(Magnitude magnitude, int scale, bool negative);

  Magnitude magnitude_ = 0;  // below 2^96
  std::uint8_t scale_ = 0;
  bool negative_ = false;
};

}  // namespace varnel::platform
