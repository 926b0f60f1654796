/*
 * Decimal keeps an unsigned 128-bit magnitude held below 2^96, a scale of places after the point,
 * and a sign. Every non-default value passes through the private constructor, which strips
 * trailing fractional zeros and clears the sign of zero, so the defaulted == compares normalised
 * fields. Parse builds a digit string and a scale from text. The other members convert to text,
 * double, Currency or a whole number, each refusing what would not fit.
 */
#include "platform/text/decimal.h"

#include <charconv>
#include <limits>

namespace varnel::platform {
namespace {

using Magnitude = unsigned __int128;

// 2^96 - 1 has 29 digits, hence kMaxDigits; a 29-digit string can still exceed the limit and is
// checked separately.
constexpr Magnitude kLimit = Magnitude{1} << 96;  // magnitudes stay below this
constexpr std::size_t kMaxDigits = 29;

// Scales stay at most 28 here, and 10^28 fits in 128 bits.
Magnitude PowerOfTen(int exponent) {
  Magnitude p = 1;
  for (int i = 0; i < exponent; ++i) p *= 10;
  return p;
}

// Fills the buffer from its end backwards; 40 places cover any 128-bit value, which has at most 39
// digits.
std::string Digits(Magnitude m) {
  if (m == 0) return "0";
  char buffer[40];
  char* p = buffer + sizeof buffer;
  while (m != 0) {
    *--p = static_cast<char>('0' + static_cast<int>(m % 10));
    m /= 10;
  }
  return std::string(p, buffer + sizeof buffer);
}

}  // namespace

Decimal::Decimal(Magnitude magnitude, int scale, bool negative)
    : magnitude_(magnitude), scale_(static_cast<std::uint8_t>(scale)), negative_(negative) {
  // Magnitude 150 at scale 2 (1.50) leaves as 15 at scale 1. Magnitude 100 at scale 0 stays as it
  // is, since only places after the point are stripped.
  while (scale_ > 0 && magnitude_ % 10 == 0) {
    magnitude_ /= 10;
    --scale_;
  }
  // Without this, -0 and 0 would differ under the defaulted ==.
  if (magnitude_ == 0) negative_ = false;
}

std::optional<Decimal> Decimal::Parse(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  std::string digits;  // significant digits, leading zeros left out
  int places = 0;      // digits after the point
  bool point = false, any_digit = false;
  while (!text.empty() && ((text.front() >= '0' && text.front() <= '9') || text.front() == '.')) {
    const char c = text.front();
    text.remove_prefix(1);
    if (c == '.') {
      if (point) return std::nullopt;
      point = true;
      continue;
    }
    any_digit = true;
    if (point) ++places;
    // Leading zeros are skipped even after the point, yet still counted in places: "0.05" keeps
    // "5" with places 2.
    if (c != '0' || !digits.empty()) digits.push_back(c);
  }
  if (!any_digit) return std::nullopt;
  int exponent = 0;
  if (!text.empty() && (text.front() == 'e' || text.front() == 'E')) {
    text.remove_prefix(1);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), exponent);
    // from_chars accepts a minus but not a plus, hence the skip above. Text like "1e" fails on end
    // == data, and the bound keeps the scale arithmetic small.
    if (ec != std::errc() || end == text.data() || exponent < -1000 || exponent > 1000) {
      return std::nullopt;
    }
    text.remove_prefix(static_cast<std::size_t>(end - text.data()));
  }
  if (!text.empty()) return std::nullopt;
  // All digits were zeros, as in "-0.000"; the result is unsigned zero.
  if (digits.empty()) return Decimal();

  // For "1.0e+20", digits are "10", places 1 and exponent 20, so scale is -19. The strip loop is
  // skipped, and 19 zeros make 21 digits at scale 0.
  int scale = places - exponent;
  // Zeros are dropped before the size checks, so a long tail of fractional zeros still parses.
  while (scale > 0 && digits.back() == '0') {
    digits.pop_back();
    --scale;
  }
  if (scale < 0) {
    if (static_cast<std::size_t>(-scale) > kMaxDigits) return std::nullopt;
    digits.append(static_cast<std::size_t>(-scale), '0');
    scale = 0;
  }
  if (scale > kMaxScale || digits.size() > kMaxDigits) return std::nullopt;
  Magnitude m = 0;
  for (char c : digits) m = m * 10 + static_cast<Magnitude>(c - '0');
  // 29 digits reach 10^29 - 1, which lies above 2^96, so this bound is needed too.
  if (m >= kLimit) return std::nullopt;
  return Decimal(m, scale, negative);
}

Decimal Decimal::FromCurrency(Currency amount) {
  const std::int64_t raw = amount.Raw();
  // The magnitude as unsigned, so that the most negative amount has one.
  const std::uint64_t magnitude = raw < 0 ? 0 - static_cast<std::uint64_t>(raw) : raw;
  return Decimal(magnitude, 4, raw < 0);
}

std::string Decimal::ToText() const {
  std::string digits = Digits(magnitude_);
  if (scale_ > 0) {
    // Pads so that a digit stays before the point. Magnitude 1 at scale 4 becomes "00001", then
    // "0.0001".
    if (digits.size() <= scale_) digits.insert(0, scale_ + 1 - digits.size(), '0');
    digits.insert(digits.size() - scale_, 1, '.');
  }
  return negative_ ? '-' + digits : digits;
}

double Decimal::ToDouble() const {
  const std::string text = ToText();
  double d = 0;
  // Goes through text so that from_chars picks the nearest double.
  std::from_chars(text.data(), text.data() + text.size(), d);
  return d;
}

std::optional<Currency> Decimal::ToCurrency() const {
  if (scale_ > 4) return std::nullopt;
  // 1.5 (15 at scale 1) times 10^3 gives raw 15000; at most 10^4 is used, so the product fits in
  // 128 bits.
  const Magnitude raw = magnitude_ * PowerOfTen(4 - scale_);
  constexpr Magnitude kMax = std::numeric_limits<std::int64_t>::max();
  // The negative side allows one more, 2^63, since the most negative int64 has no positive
  // counterpart.
  if (raw > kMax + (negative_ ? 1 : 0)) return std::nullopt;
  const auto low = static_cast<std::uint64_t>(raw);
  // 0 - low wraps in unsigned arithmetic to the two's complement pattern, so 2^63 becomes the most
  // negative int64.
  return Currency::FromRaw(negative_ ? static_cast<std::int64_t>(0 - low)
                                     : static_cast<std::int64_t>(low));
}

Decimal Decimal::RoundedToWhole(Rounding rounding) const {
  if (scale_ == 0) return *this;
  const Magnitude divisor = PowerOfTen(scale_);
  Magnitude whole = magnitude_ / divisor;
  const Magnitude rest = magnitude_ % divisor, half = divisor / 2;
  // With scale 1, the divisor is 10 and half is 5. HalfToEven turns 2.5 into 2 because whole 2 is
  // even, and away from zero turns it into 3; 3.5 gives 4 either way. The sign is kept, so -2.5
  // away from zero is -3, and -0.4 becomes unsigned 0.
  if (rest > half || (rest == half && (rounding == Rounding::HalfAwayFromZero || whole % 2 != 0))) {
    ++whole;
  }
  return Decimal(whole, 0, negative_);
}

std::optional<std::int64_t> Decimal::ToWhole() const {
  if (scale_ != 0) return std::nullopt;
  constexpr Magnitude kMax = std::numeric_limits<std::int64_t>::max();
  // Has the same one-larger negative bound as ToCurrency.
  if (magnitude_ > kMax + (negative_ ? 1 : 0)) return std::nullopt;
  const auto low = static_cast<std::uint64_t>(magnitude_);
  return negative_ ? static_cast<std::int64_t>(0 - low) : static_cast<std::int64_t>(low);
}

}  // namespace varnel::platform
