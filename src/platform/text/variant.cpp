#include "platform/text/variant.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <type_traits>

#include "platform/runtime/error.h"
#include "platform/text/ascii_text.h"
#include "platform/text/regional.h"

namespace varnel::platform {
namespace {

using namespace std::chrono;

// Serial day 0; serial 1.5 is noon on 31 December 1899.
const DateTime kDayZero = MakeDateTime(1899, 12, 30);

// Reads a whole text as a decimal number (sign, digits, point, exponent).
bool ParseNumber(std::string_view text, double& out) {
  std::string s(TrimBlanks(text));
  if (s.empty()) return false;
  // Only these characters pass, so strtod never sees hex, "inf" or "nan". A text such as "1-2"
  // passes here and is refused by the end check below.
  for (char c : s) {
    if (!((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.' || c == 'e' || c == 'E')) {
      return false;
    }
  }
  errno = 0;
  char* end = nullptr;
  out = std::strtod(s.c_str(), &end);
  // The whole text must be consumed, and the value must fit a double.
  return end == s.c_str() + s.size() && errno != ERANGE;
}

double DateToSerial(PreciseDateTime t) { return duration<double>(t - kDayZero).count() / 86400.0; }

DateTime SerialToDate(double serial) {
  // Infinite values, NaN and magnitudes above 3e6 days fail with overflow before they are turned
  // into seconds.
  if (!std::isfinite(serial) || std::fabs(serial) > 3e6) Raise(kErrOverflow);
  // Rounded to the nearest second: 0.25 gives 21600 seconds, which is 06:00 on 30 December 1899.
  auto secs = static_cast<std::int64_t>(std::llround(serial * 86400.0));
  return kDayZero + seconds{secs};
}

// Rounds half to even, as the system's whole-number conversions do.
double RoundHalfEven(double d) { return std::nearbyint(d); }

std::int64_t ToWhole(double d, std::int64_t lo, std::int64_t hi) {
  double r = RoundHalfEven(d);
  // The test is written as a negated in-range check so that NaN fails too.
  if (!(r >= static_cast<double>(lo) && r <= static_cast<double>(hi))) Raise(kErrOverflow);
  return static_cast<std::int64_t>(r);
}

// Money and decimals round exactly, not through a double.
std::int64_t ToWhole(const Decimal& d, std::int64_t lo, std::int64_t hi) {
  // ToWhole is empty when the rounded value does not fit 64 bits, and that raises overflow as
  // well.
  std::optional<std::int64_t> whole = d.RoundedToWhole(Decimal::Rounding::HalfToEven).ToWhole();
  if (!whole || *whole < lo || *whole > hi) Raise(kErrOverflow);
  return *whole;
}

std::string FormatDouble(double d) {
  // Whole values below 1e15 print with no point or exponent (3 gives "3"); the others use 15
  // significant digits (0.1 gives "0.1", 1e20 gives "1E+20").
  if (d == std::floor(d) && std::fabs(d) < 1e15) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.0f", d);
    return buf;
  }
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.15G", d);
  return buf;
}

}  // namespace

bool Variant::IsNumeric() const {
  switch (type()) {
    case Type::Boolean:
    case Type::Integer:
    case Type::Double:
    case Type::Currency:
    case Type::Decimal:
    // Empty counts as numeric because it converts to 0.
    case Type::Empty:
      return true;
    case Type::Text: {
      double d;
      return ParseNumber(std::get<std::string>(value_), d);
    }
    default:
      return false;
  }
}

std::string Variant::ToText() const {
  switch (type()) {
    case Type::Empty:
      return "";
    case Type::Null:
      Raise(kErrInvalidUseOfNull);
    case Type::Boolean:
      return std::get<bool>(value_) ? "True" : "False";
    case Type::Integer:
      return std::to_string(std::get<std::int64_t>(value_));
    case Type::Double:
      return FormatDouble(std::get<double>(value_));
    case Type::Text:
      return std::get<std::string>(value_);
    case Type::Date:
      return FormatGeneralDate(floor<seconds>(std::get<PreciseDateTime>(value_)));
    case Type::Currency:
      return std::get<Currency>(value_).ToText();
    case Type::Decimal:
      return std::get<Decimal>(value_).ToText();
  }
  return "";
}

double Variant::ToDouble() const {
  switch (type()) {
    case Type::Empty:
      return 0;
    case Type::Null:
      Raise(kErrInvalidUseOfNull);
    case Type::Boolean:
      // True converts to -1, the system's truth value.
      return std::get<bool>(value_) ? -1 : 0;
    case Type::Integer:
      return static_cast<double>(std::get<std::int64_t>(value_));
    case Type::Double:
      return std::get<double>(value_);
    case Type::Text: {
      double d;
      if (!ParseNumber(std::get<std::string>(value_), d)) Raise(kErrTypeMismatch);
      return d;
    }
    case Type::Date:
      // Days since day zero, with the fraction of the day kept.
      return DateToSerial(std::get<PreciseDateTime>(value_));
    case Type::Currency:
      // As CDbl does: the count of ten-thousandths divided.
      return static_cast<double>(std::get<Currency>(value_).Raw()) /
             static_cast<double>(Currency::kScale);
    case Type::Decimal:
      return std::get<Decimal>(value_).ToDouble();
  }
  return 0;
}

std::int64_t Variant::ToWhole(std::int64_t lo, std::int64_t hi) const {
  switch (type()) {
    case Type::Integer: {
      auto i = std::get<std::int64_t>(value_);
      if (i < lo || i > hi) Raise(kErrOverflow);
      return i;
    }
    case Type::Currency:
      // Currency goes through Decimal so that its rounding stays exact.
      return platform::ToWhole(Decimal::FromCurrency(std::get<Currency>(value_)), lo, hi);
    case Type::Decimal:
      return platform::ToWhole(std::get<Decimal>(value_), lo, hi);
    default:
      return platform::ToWhole(ToDouble(), lo, hi);
  }
}

std::int16_t Variant::ToInt16() const {
  // ToWhole has already checked the range, so the narrowing cast keeps the value.
  return static_cast<std::int16_t>(ToWhole(INT16_MIN, INT16_MAX));
}

std::int32_t Variant::ToInt32() const {
  return static_cast<std::int32_t>(ToWhole(INT32_MIN, INT32_MAX));
}

DateTime Variant::ToDate() const { return floor<seconds>(ToPreciseDate()); }

PreciseDateTime Variant::ToPreciseDate() const {
  switch (type()) {
    case Type::Null:
      Raise(kErrInvalidUseOfNull);
    case Type::Date:
      return std::get<PreciseDateTime>(value_);
    case Type::Text: {
      if (auto t = ParsePreciseDateText(std::get<std::string>(value_))) return *t;
      Raise(kErrTypeMismatch);
    }
    default:
      // Numbers, truth values and Empty read as serial days; Empty gives day zero.
      return SerialToDate(ToDouble());
  }
}

std::string FormatZeroPadded(const Variant& value, int width) {
  if (value.IsNull()) return "";
  // Empty is numeric but pads to all zeros (width 3 gives "000"); dates and non-numeric text come
  // back as their text.
  if (!value.IsNumeric() || value.type() == Variant::Type::Empty) {
    if (value.type() == Variant::Type::Empty) return std::string(static_cast<size_t>(width), '0');
    return value.ToText();
  }
  if (value.type() == Variant::Type::Currency || value.type() == Variant::Type::Decimal) {
    const Decimal exact = value.Visit([](const auto& v) {
      using T = std::decay_t<decltype(v)>;
      if constexpr (std::is_same_v<T, Currency>) return Decimal::FromCurrency(v);
      if constexpr (std::is_same_v<T, Decimal>) return v;
      return Decimal();
    });
    // Unlike the conversions, this rounds half away from zero: 2.5 gives "3".
    std::string digits = exact.RoundedToWhole(Decimal::Rounding::HalfAwayFromZero).ToText();
    const bool negative = digits.front() == '-';
    if (negative) digits.erase(0, 1);
    // The sign is removed first so the zeros go between it and the digits: -7 at width 3 gives
    // "-007".
    if (digits.size() < static_cast<std::size_t>(width)) {
      digits.insert(0, static_cast<std::size_t>(width) - digits.size(), '0');
    }
    return negative ? '-' + digits : digits;
  }
  double d = value.ToDouble();
  double r = std::round(d);  // Format rounds half away from zero
  char buf[64];
  // The minus sign takes one place of the printf width, so -7 at width 3 is printed with width 4
  // as "-007".
  std::snprintf(buf, sizeof buf, "%0*.0f", width + (r < 0 ? 1 : 0), r);
  return buf;
}

}  // namespace varnel::platform
