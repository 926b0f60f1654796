/*
 * Currency arithmetic and text conversion over raw_, a count of ten-thousandths. Each step that
 * could leave the 64-bit range checks with the compiler's overflow builtins and raises
 * kErrOverflow instead of wrapping. FromText reads digits into a negative accumulator, and ToText
 * prints whole and fractional parts without trailing zeros.
 */
#include "platform/text/currency.h"

#include <limits>
#include <ostream>

#include "platform/runtime/error.h"

namespace varnel::platform {

Currency Currency::FromWhole(std::int64_t units) {
  std::int64_t raw = 0;
  // For example, 3 units become 30000 raw; more than about 922 trillion units overflow.
  if (__builtin_mul_overflow(units, kScale, &raw)) Raise(kErrOverflow);
  return FromRaw(raw);
}

Currency Currency::FromText(std::string_view text) {
  bool negative = !text.empty() && text.front() == '-';
  if (negative) text.remove_prefix(1);
  std::size_t point = text.find('.');
  std::string_view whole = text.substr(0, point);
  std::string_view decimals = point == std::string_view::npos ? "" : text.substr(point + 1);
  bool digits_only = true;
  // The scan covers the whole and decimal parts together, so a sign after the first minus fails
  // here, as in "--5", and "-" alone fails on an empty whole part.
  for (char c : text) digits_only = digits_only && ((c >= '0' && c <= '9') || c == '.');
  if (!digits_only || whole.empty() || decimals.find('.') != std::string_view::npos ||
      decimals.size() > 4 || (point != std::string_view::npos && decimals.empty())) {
    Raise(kErrTypeMismatch);
  }
  // Accumulate negatively so that the most negative amount still fits.
  std::int64_t raw = 0;
  auto push = [&raw](char digit) {
    // Each digit makes raw ten times more negative. For "12.5", raw goes -1, -12, -125, and the
    // zero fill takes it to -125000.
    if (__builtin_mul_overflow(raw, 10, &raw) || __builtin_sub_overflow(raw, digit - '0', &raw)) {
      Raise(kErrOverflow);
    }
  };
  for (char c : whole) push(c);
  for (char c : decimals) push(c);
  for (std::size_t i = decimals.size(); i < 4; ++i) push('0');
  if (!negative) {
    // The most negative raw has no positive counterpart, so 922337203685477.5808 fits only with a
    // minus.
    if (raw == std::numeric_limits<std::int64_t>::min()) Raise(kErrOverflow);
    raw = -raw;
  }
  return FromRaw(raw);
}

std::string Currency::ToText() const {
  // Work on the magnitude as unsigned so the most negative amount has one.
  std::uint64_t magnitude = raw_ < 0 ? 0 - static_cast<std::uint64_t>(raw_) : raw_;
  std::string text = std::to_string(magnitude / kScale);
  std::uint64_t decimals = magnitude % kScale;
  if (decimals != 0) {
    // Adding kScale keeps leading zeros. For raw 12500, decimals 2500 become "12500", then "2500",
    // then "25" after trimming, giving "1.25".
    std::string digits = std::to_string(decimals + kScale).substr(1);  // four digits
    digits.erase(digits.find_last_not_of('0') + 1);
    text += '.' + digits;
  }
  return raw_ < 0 ? '-' + text : text;
}

Currency Currency::operator-() const {
  if (raw_ == std::numeric_limits<std::int64_t>::min()) Raise(kErrOverflow);
  return FromRaw(-raw_);
}

Currency operator+(Currency a, Currency b) {
  std::int64_t raw = 0;
  if (__builtin_add_overflow(a.raw_, b.raw_, &raw)) Raise(kErrOverflow);
  return Currency::FromRaw(raw);
}

Currency operator-(Currency a, Currency b) {
  std::int64_t raw = 0;
  if (__builtin_sub_overflow(a.raw_, b.raw_, &raw)) Raise(kErrOverflow);
  return Currency::FromRaw(raw);
}

std::ostream& operator<<(std::ostream& out, Currency c) { return out << c.ToText(); }

}  // namespace varnel::platform
