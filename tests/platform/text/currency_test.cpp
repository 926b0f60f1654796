/*
 * Checks the fixed-point money type. Text is read into a signed 64-bit count of ten-thousandths
 * and written back without trailing zeros. Bad text, and results outside that range, raise
 * numbered errors.
 */
#include "platform/text/currency.h"

#include <gtest/gtest.h>

#include "platform/runtime/error.h"
#include "support/raised_error.h"

namespace varnel::platform {
namespace {

// The raw value is the amount times 10000: "12.5" is 125000 and "-0.0001" is -1. The two extremes
// are the int64 limits read with four places.
TEST(Currency, ReadsAndWritesDecimalText) {
  const struct {
    const char* text;
    std::int64_t raw;
    const char* written;
  } cases[] = {
      {"0", 0, "0"},
      {"1234", 12340000, "1234"},
      {"12.5", 125000, "12.5"},
      {"-12.50", -125000, "-12.5"},
      {"-0.0001", -1, "-0.0001"},
      {"-922337203685477.5808", INT64_MIN, "-922337203685477.5808"},
      {"922337203685477.5807", INT64_MAX, "922337203685477.5807"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    Currency value = Currency::FromText(c.text);
    EXPECT_EQ(value.Raw(), c.raw);
    EXPECT_EQ(value.ToText(), c.written);
  }
}

// Reduces whatever the callable raises to its error number, so each case compares a single number.
template <typename F>
long ErrorNumberOf(F f) {
  return varnel::testing::ErrorOf(f).Number();
}

// Refused texts include an empty text, a lone sign, a point without digits on one side, a fifth
// place, group separators, exponents, a leading blank and a doubled sign or point.
TEST(Currency, RaisesOnBadTextAndOverflow) {
  for (const char* text : {"", "-", "1.", ".5", "1.23456", "1,000", "1e3", " 1", "1.2.3", "--1"}) {
    EXPECT_EQ(ErrorNumberOf([text] { Currency::FromText(text); }), kErrTypeMismatch) << text;
  }
  EXPECT_EQ(ErrorNumberOf([] { Currency::FromText("922337203685477.5808"); }), kErrOverflow);
  EXPECT_EQ(ErrorNumberOf([] { Currency::FromWhole(922337203685478); }), kErrOverflow);
  // Negating INT64_MIN has no int64 result, so it raises overflow instead of wrapping.
  EXPECT_EQ(ErrorNumberOf([] { -Currency::FromRaw(INT64_MIN); }), kErrOverflow);
  EXPECT_EQ(ErrorNumberOf([] { Currency::FromRaw(INT64_MAX) + Currency::FromRaw(1); }),
            kErrOverflow);
  EXPECT_EQ(Currency::FromWhole(-3) - Currency::FromText("0.5"), Currency::FromText("-3.5"));
}

}  // namespace
}  // namespace varnel::platform
