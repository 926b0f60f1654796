// A value as the system's procedures see it: Empty, Null, a truth value, a
// whole number, a real number, a text, a date (with its fraction of a
// second), an amount of money (Currency) or an exact decimal number, the kinds
// ADO gives money and decimal columns. Null is not empty text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "platform/text/clock.h"
#include "platform/text/currency.h"
#include "platform/text/decimal.h"

namespace varnel::platform {

struct NullValue {
  bool operator==(const NullValue&) const = default;
};

class Variant {
 public:
  enum class Type { Empty, Null, Boolean, Integer, Double, Text, Date, Currency, Decimal };

  Variant() = default;
  Variant(NullValue) : value_(NullValue{}) {}
  Variant(bool b) : value_(b) {}
  Variant(int i) : value_(static_cast<std::int64_t>(i)) {}
  Variant(long i) : value_(static_cast<std::int64_t>(i)) {}
  Variant(long long i) : value_(static_cast<std::int64_t>(i)) {}
  Variant(double d) : value_(d) {}
  Variant(std::string s) : value_(std::move(s)) {}
  Variant(std::string_view s) : value_(std::string(s)) {}
  Variant(const char* s) : value_(std::string(s)) {}
  Variant(DateTime t) : value_(PreciseDateTime(t)) {}
  Variant(PreciseDateTime t) : value_(t) {}
  Variant(platform::Currency c) : value_(c) {}
  Variant(platform::Decimal d) : value_(d) {}

  static Variant Null() { return Variant(NullValue{}); }

  Type type() const { return static_cast<Type>(value_.index()); }
  bool IsNull() const { return type() == Type::Null; }
  bool IsEmpty() const { return type() == Type::Empty; }
  bool IsNumeric() const;  // a number, or a text that reads as one

  // The conversions of the system (CStr, CInt, CLng, CDbl, CDate). Null fails
  // with error 94; a text that is no number fails with 13; out of range, 6.
  // Whole numbers round half to even. The text of a date is the regional
  // general date, in whole seconds as it always shows; ToDate drops the
  // fraction of a second too, ToPreciseDate keeps it.
  std::string ToText() const;
  std::int16_t ToInt16() const;
  std::int32_t ToInt32() const;
  double ToDouble() const;
  DateTime ToDate() const;
  PreciseDateTime ToPreciseDate() const;

  // Comparison with a text as the procedures write it: Null matches nothing.
  bool Equals(std::string_view text) const { return !IsNull() && ToText() == text; }

  bool operator==(const Variant& other) const = default;

  // Calls `f` with the stored value itself: std::monostate (Empty), NullValue,
  // bool, std::int64_t, double, std::string, PreciseDateTime, Currency or
  // Decimal.
  template <typename F>
  decltype(auto) Visit(F&& f) const {
    return std::visit(std::forward<F>(f), value_);
  }

  // Makes this a text, reusing the room of the text it may already hold.
  void AssignText(std::string_view text) {
    if (auto* s = std::get_if<std::string>(&value_)) {
      s->assign(text);
    } else {
      value_.emplace<std::string>(text);
    }
  }

 private:
  // CInt and CLng: rounded half to even, error 6 outside [lo, hi].
  std::int64_t ToWhole(std::int64_t lo, std::int64_t hi) const;

  std::variant<std::monostate, NullValue, bool, std::int64_t, double, std::string, PreciseDateTime,
               platform::Currency, platform::Decimal>
      value_;
};

// Format(value, "000...0") with `width` zeros: a number (or numeric text)
// rounded to a whole number and padded with zeros on the left; any other text
// unchanged. Null gives "".
std::string FormatZeroPadded(const Variant& value, int width);

}  // namespace varnel::platform
