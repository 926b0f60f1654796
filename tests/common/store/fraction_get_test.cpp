/*
 * Tests FractionGet, which returns the part of a Currency amount below a step chosen by the kind
 * code, cut toward zero so the fraction keeps the amount's sign. The cases show kind 1 cutting to
 * tens, kind 2 to fives and kind 3 to hundreds, and an empty or unlisted kind giving 0. For
 * example, 1237 with kind 2 gives 1237 - 1235 = 2, and -17.0001 with kind 2 gives -17.0001 - (-15)
 * = -2.0001.
 */
#include "common/store/fraction_get.h"

#include <gtest/gtest.h>

namespace varnel {
namespace {

using platform::Currency;

struct FractionCase {
  const char* amount;
  const char* kind;
  const char* fraction;
};

const FractionCase kFractionCases[] = {
    {"1234", "1", "4"},
    {"1234", "2", "4"},
    {"1234", "3", "34"},
    {"1237", "2", "2"},
    {"1235", "2", "0"},
    {"5", "3", "5"},
    {"1200", "3", "0"},
    {"-5", "3", "-5"},
    {"-1234", "1", "-4"},
    {"-1237", "2", "-2"},
    {"-1234", "3", "-34"},
    // amounts with decimals: 12.5 - 2.5 = 10; 12.5 - 2.5 = 10; 12.5 - 12.5 = 0
    {"12.5", "1", "2.5"},
    {"12.5", "2", "2.5"},
    {"12.5", "3", "12.5"},
    {"-17.0001", "2", "-2.0001"},
    {"0.0001", "1", "0.0001"},
    // nothing to cut
    {"0", "1", "0"},
    {"1234", "", "0"},
    {"1234", "4", "0"},
    {"1234", "10", "0"},
};

TEST(FractionGet, CutsTowardZeroToTheStep) {
  for (const FractionCase& c : kFractionCases) {
    SCOPED_TRACE(std::string(c.amount) + " kind " + c.kind);
    EXPECT_EQ(FractionGet(Currency::FromText(c.amount), c.kind), Currency::FromText(c.fraction));
  }
}

TEST(FractionGet, HandlesTheWholeCurrencyRange) {
  // The lowest raw value cut to hundreds leaves -77.5808 of -922,337,203,685,477.5808. Negated
  // INT64_MAX cut to tens leaves -7.5807, so both range ends work.
  Currency lowest = Currency::FromRaw(INT64_MIN);  // -922,337,203,685,477.5808
  EXPECT_EQ(FractionGet(lowest, "3"), Currency::FromText("-77.5808"));
  EXPECT_EQ(FractionGet(-Currency::FromRaw(INT64_MAX), "1"), Currency::FromText("-7.5807"));
}

}  // namespace
}  // namespace varnel
