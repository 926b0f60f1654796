#include "platform/text/variant.h"

#include <gtest/gtest.h>

#include "platform/runtime/error.h"
#include "platform/text/regional.h"
#include "support/raised_error.h"

namespace varnel::platform {
namespace {

long ErrorNumberOf(const std::function<void()>& f) { return varnel::testing::ErrorOf(f).Number(); }

TEST(Variant, NullIsNotEmptyText) {
  Variant null = Variant::Null();
  Variant empty_text = std::string();
  EXPECT_TRUE(null.IsNull());
  EXPECT_FALSE(empty_text.IsNull());
  EXPECT_EQ(empty_text.ToText(), "");
  EXPECT_FALSE(null.Equals(""));
  EXPECT_EQ(ErrorNumberOf([&] { null.ToText(); }), kErrInvalidUseOfNull);
  EXPECT_EQ(ErrorNumberOf([&] { null.ToInt16(); }), kErrInvalidUseOfNull);
  EXPECT_EQ(ErrorNumberOf([&] { null.ToDate(); }), kErrInvalidUseOfNull);
}

TEST(Variant, WholeNumberConversions) {
  struct Case {
    Variant in;
    long expected_or_error;
    bool is_error;
  } cases[] = {
      {Variant(" 12 "), 12, false},
      {Variant("-3"), -3, false},
      {Variant(2.5), 2, false},
      {Variant(3.5), 4, false},  // half to even
      {Variant("abc"), kErrTypeMismatch, true},
      {Variant(""), kErrTypeMismatch, true},
      {Variant(40000), kErrOverflow, true},
      {Variant(true), -1, false},
  };
  for (const auto& c : cases) {
    if (c.is_error) {
      EXPECT_EQ(ErrorNumberOf([&] { c.in.ToInt16(); }), c.expected_or_error);
    } else {
      EXPECT_EQ(c.in.ToInt16(), c.expected_or_error);
    }
  }
  EXPECT_EQ(Variant(40000).ToInt32(), 40000);
  EXPECT_EQ(ErrorNumberOf([] { Variant(3e9).ToInt32(); }), kErrOverflow);
}

TEST(Variant, TextOfNumbersAndDates) {
  EXPECT_EQ(Variant(123).ToText(), "123");
  EXPECT_EQ(Variant(1.5).ToText(), "1.5");
  EXPECT_EQ(Variant(10.0).ToText(), "10");
  EXPECT_EQ(Variant(MakeDateTime(2026, 3, 4, 5, 6, 7)).ToText(), "2026/03/04 5:06:07");
  EXPECT_EQ(Variant(MakeDateTime(2026, 3, 4)).ToText(), "2026/03/04");
}

TEST(Variant, DatesFromText) {
  EXPECT_EQ(Variant("2024/2/29").ToDate(), MakeDateTime(2024, 2, 29));
  EXPECT_EQ(Variant("2024-02-29 23:59:59").ToDate(), MakeDateTime(2024, 2, 29, 23, 59, 59));
  EXPECT_EQ(Variant("2024-02-29T12:00:00.000").ToDate(), MakeDateTime(2024, 2, 29, 12));
  EXPECT_EQ(ErrorNumberOf([] { Variant("2023/02/29").ToDate(); }), kErrTypeMismatch);
}

TEST(Variant, ZeroPaddedFormat) {
  EXPECT_EQ(FormatZeroPadded(Variant(1200001), 10), "0001200001");
  EXPECT_EQ(FormatZeroPadded(Variant("1200001"), 10), "0001200001");
  EXPECT_EQ(FormatZeroPadded(Variant("A12"), 10), "A12");
  EXPECT_EQ(FormatZeroPadded(Variant(12345678901LL), 10), "12345678901");
}

TEST(RegionalFormats, JapaneseLayouts) {
  DateTime t = MakeDateTime(2026, 1, 5, 9, 3, 7);
  EXPECT_EQ(FormatLongDate(t), "2026年1月5日");
  EXPECT_EQ(FormatLongTime(t), "9:03:07");
  EXPECT_EQ(FormatShortDate(t), "2026/01/05");
  EXPECT_EQ(FormatGeneralDate(t), "2026/01/05 9:03:07");
}

TEST(Clock, TestsCanPinIt) {
  SetClock([] { return MakeDateTime(2026, 12, 13, 23, 59, 59); });
  EXPECT_EQ(FormatShortDate(Now()), "2026/12/13");
  ResetClock();
  EXPECT_NE(Now(), MakeDateTime(2026, 12, 13, 23, 59, 59));
}

}  // namespace
}  // namespace varnel::platform
