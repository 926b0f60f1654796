// The fixed-point money type of the platform ("Currency"): a 64-bit count of
// ten-thousandths, so amounts with up to four decimals stay exact where a
// binary floating type would not.
#pragma once

#include <compare>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>

namespace varnel::platform {

class Currency {
 public:
  static constexpr std::int64_t kScale = 10000;  // ten-thousandths per unit

  constexpr Currency() = default;

  static constexpr Currency FromRaw(std::int64_t ten_thousandths) {
    Currency c;
    c.raw_ = ten_thousandths;
    return c;
  }
  // Raises 6 when the amount does not fit.
  static Currency FromWhole(std::int64_t units);
  // CCur of a plain decimal text: an optional minus, digits, and up to four
  // decimals after a point ("1234", "-12.5"). Raises 13 for any other text, 6
  // when the amount does not fit.
  static Currency FromText(std::string_view text);

  constexpr std::int64_t Raw() const { return raw_; }

  // CStr: the shortest decimal text, no trailing zeros ("12.5", "-5", "0").
  std::string ToText() const;

  friend constexpr bool operator==(Currency, Currency) = default;
  friend constexpr std::strong_ordering operator<=>(Currency, Currency) = default;

  // Raise 6 on overflow, as the platform's arithmetic does.
  Currency operator-() const;
  friend Currency operator+(Currency a, Currency b);
  friend Currency operator-(Currency a, Currency b);

 private:
  std::int64_t raw_ = 0;
};

std::ostream& operator<<(std::ostream& out, Currency c);

}  // namespace varnel::platform
