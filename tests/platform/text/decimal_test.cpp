/*
 * Checks the exact decimal type. It reads the number texts drivers write, exponents included, as
 * long as the magnitude fits 96 bits and there are at most 28 places. It compares by value, rounds
 * to whole numbers in two modes, and converts to money, 64-bit whole numbers and doubles, where a
 * failed conversion gives an empty optional.
 */
#include "platform/text/decimal.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace varnel::platform {
namespace {

// Texts as drivers write numbers, and the value each is: every digit, no
// exponent, no trailing zeros; nothing where no Decimal holds it exactly.
TEST(Decimal, ParsesWhatDriversWriteAndShowsEveryDigit) {
  // Each case pairs a text with its shown form. Leading plus signs, a missing whole part and a
  // bare trailing point are accepted. Blanks, stray letters, a second point, an exponent without
  // digits and "NaN" are refused.
  struct Case {
    const char* text;
    const char* shown;  // nullptr: refused
  } cases[] = {
      {"0", "0"},
      {"-0.0000", "0"},
      {"50000.0000", "50000"},
      {"-214748.3648", "-214748.3648"},
      {"123456789012345678.0000", "123456789012345678"},
      {"1234567890123.4568000000", "1234567890123.4568"},
      {".5", "0.5"},
      {"+7.", "7"},
      {"0.0001", "0.0001"},
      {"1.0e+20", "100000000000000000000"},
      {"2.5E-3", "0.0025"},
      {"79228162514264337593543950335", "79228162514264337593543950335"},  // 2^96 - 1
      {"7.9228162514264337593543950335", "7.9228162514264337593543950335"},
      {"0.0000000000000000000000000001", "0.0000000000000000000000000001"},  // scale 28
      {"79228162514264337593543950336", nullptr},                            // 2^96
      {"0.00000000000000000000000000001", nullptr},                          // scale 29
      {"1234567890123456789012345678.0123456789", nullptr},                  // numeric(38,10)
      {"", nullptr},
      {"-", nullptr},
      {"1.2.3", nullptr},
      {"12a", nullptr},
      {" 12", nullptr},
      {"1e", nullptr},
      {"NaN", nullptr},
  };
  // The message after EXPECT_FALSE is built only when the check fails, which is exactly when a
  // value exists. Dereferencing d there therefore shows what was wrongly accepted.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::optional<Decimal> d = Decimal::Parse(c.text);
    if (c.shown == nullptr) {
      EXPECT_FALSE(d.has_value()) << d->ToText();
    } else {
      ASSERT_TRUE(d.has_value());
      EXPECT_EQ(d->ToText(), c.shown);
    }
  }
}

// Equality ignores the number of places, so 1.50 matches 1.5 and negative zero matches zero. It
// does not ignore sign or magnitude.
TEST(Decimal, EqualValuesAreEqualWhateverTheirPlaces) {
  EXPECT_EQ(Decimal::Parse("1.50"), Decimal::Parse("1.5"));
  EXPECT_EQ(Decimal::Parse("-0.00"), Decimal::Parse("0"));
  EXPECT_NE(Decimal::Parse("1.5"), Decimal::Parse("-1.5"));
  EXPECT_NE(Decimal::Parse("15"), Decimal::Parse("1.5"));
  // Money counts ten-thousandths, so raw -12345 converts to the decimal -1.2345.
  EXPECT_EQ(Decimal::FromCurrency(Currency::FromRaw(-12345)), Decimal::Parse("-1.2345"));
}

// With half to even, 2.5 goes to 2 and 3.5 goes to 4. With half away from zero, both go outward.
// Any digit past the half, even 25 places down, settles the tie either way. The last case carries
// into a 27th digit.
TEST(Decimal, RoundsToWholeNumbersExactly) {
  using R = Decimal::Rounding;
  struct Case {
    const char* text;
    const char* half_even;
    const char* half_away;
  } cases[] = {
      {"2.5", "2", "3"},
      {"3.5", "4", "4"},
      {"-2.5", "-2", "-3"},
      {"2.5000000000000000000000001", "3", "3"},
      {"2.4999999999999999999999999", "2", "2"},
      {"-0.4", "0", "0"},
      {"99999999999999999999999999.5", "100000000000000000000000000",
       "100000000000000000000000000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const Decimal d = *Decimal::Parse(c.text);
    EXPECT_EQ(d.RoundedToWhole(R::HalfToEven).ToText(), c.half_even);
    EXPECT_EQ(d.RoundedToWhole(R::HalfAwayFromZero).ToText(), c.half_away);
  }
}

TEST(Decimal, ConvertsToCurrencyWholeNumbersAndDoubles) {
  EXPECT_EQ(Decimal::Parse("922337203685477.5807")->ToCurrency(), Currency::FromRaw(INT64_MAX));
  EXPECT_EQ(Decimal::Parse("-922337203685477.5808")->ToCurrency(), Currency::FromRaw(INT64_MIN));
  EXPECT_FALSE(Decimal::Parse("922337203685477.5808")->ToCurrency().has_value());
  EXPECT_FALSE(Decimal::Parse("0.00001")->ToCurrency().has_value());

  EXPECT_EQ(Decimal::Parse("-9223372036854775808")->ToWhole(), INT64_MIN);
  EXPECT_FALSE(Decimal::Parse("9223372036854775808")->ToWhole().has_value());
  EXPECT_FALSE(Decimal::Parse("1.5")->ToWhole().has_value());

  EXPECT_EQ(Decimal::Parse("0.1")->ToDouble(), 0.1);
  EXPECT_EQ(Decimal::Parse("123456789012345678")->ToDouble(), 123456789012345678.0);
}

}  // namespace
}  // namespace varnel::platform
