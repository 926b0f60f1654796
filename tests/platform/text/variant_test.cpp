/*
 * Checks the dynamic value type and its conversions. Null differs from empty text. Whole-number
 * conversions round half to even and raise overflow or type mismatch. Japanese regional date text,
 * zero-padded formatting and exact money and decimals are covered, as are dates that keep a
 * fraction of a second. The date text parsers, the layouts and the replaceable clock that Now
 * reads are checked here too, with raised errors reduced to numbers.
 */
#include "platform/text/variant.h"

#include <gtest/gtest.h>

#include "platform/runtime/error.h"
#include "platform/text/regional.h"
#include "support/raised_error.h"

namespace varnel::platform {
namespace {

// Takes a std::function, so each lambda is wrapped and its raised error is reduced to its number.
long ErrorNumberOf(const std::function<void()>& f) { return varnel::testing::ErrorOf(f).Number(); }

// Every conversion of null raises invalid use of null. Empty text converts to "" and is not null,
// and null does not equal "".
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

// Text is trimmed before it is read, and empty text is a type mismatch. Doubles round half to
// even, so 2.5 gives 2 and 3.5 gives 4. True converts to -1. 40000 is past the 16-bit range, so
// ToInt16 overflows while ToInt32 accepts it, and 3e9 is past 32 bits.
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

// Whole doubles are written without a point. A date at midnight is written as the date alone, and
// any other time is added with its hour unpadded.
TEST(Variant, TextOfNumbersAndDates) {
  EXPECT_EQ(Variant(123).ToText(), "123");
  EXPECT_EQ(Variant(1.5).ToText(), "1.5");
  EXPECT_EQ(Variant(10.0).ToText(), "10");
  EXPECT_EQ(Variant(MakeDateTime(2026, 3, 4, 5, 6, 7)).ToText(), "2026/03/04 5:06:07");
  EXPECT_EQ(Variant(MakeDateTime(2026, 3, 4)).ToText(), "2026/03/04");
}

// Slash and dash layouts are both read, and a T separator and milliseconds are accepted. 29
// February of a non-leap year is a type mismatch.
TEST(Variant, DatesFromText) {
  EXPECT_EQ(Variant("2024/2/29").ToDate(), MakeDateTime(2024, 2, 29));
  EXPECT_EQ(Variant("2024-02-29 23:59:59").ToDate(), MakeDateTime(2024, 2, 29, 23, 59, 59));
  EXPECT_EQ(Variant("2024-02-29T12:00:00.000").ToDate(), MakeDateTime(2024, 2, 29, 12));
  EXPECT_EQ(ErrorNumberOf([] { Variant("2023/02/29").ToDate(); }), kErrTypeMismatch);
}

// Numbers and numeric text are padded with zeros to the width. Text that is not a number comes
// back unchanged, and an 11-digit number is not cut to 10.
TEST(Variant, ZeroPaddedFormat) {
  EXPECT_EQ(FormatZeroPadded(Variant(1200001), 10), "0001200001");
  EXPECT_EQ(FormatZeroPadded(Variant("1200001"), 10), "0001200001");
  EXPECT_EQ(FormatZeroPadded(Variant("A12"), 10), "A12");
  EXPECT_EQ(FormatZeroPadded(Variant(12345678901LL), 10), "12345678901");
}

// Money (Currency) and exact decimals convert as CStr, CDbl, CInt and CLng
// convert them: every digit as text, whole numbers rounded half to even from
// the exact value, never through a double.
TEST(Variant, MoneyAndDecimalsConvertExactly) {
  // FromRaw counts ten-thousandths, so this raw value is the amount in the trailing comment. It
  // has more digits than a double holds exactly.
  const Variant money = Variant(Currency::FromRaw(1234567890123456789LL));  // 123456789012345.6789
  const Variant exact = Variant(*Decimal::Parse("12345678901234567890.12345"));
  EXPECT_EQ(money.ToText(), "123456789012345.6789");
  EXPECT_EQ(exact.ToText(), "12345678901234567890.12345");
  EXPECT_EQ(Variant(Currency::FromRaw(500000000)).ToText(), "50000");
  EXPECT_EQ(Variant(*Decimal::Parse("0.000001")).ToText(), "0.000001");
  EXPECT_DOUBLE_EQ(money.ToDouble(), 123456789012345.6789);
  EXPECT_EQ(Variant(Currency::FromRaw(1)).ToDouble(), 0.0001);
  EXPECT_EQ(Variant(*Decimal::Parse("0.1")).ToDouble(), 0.1);
  EXPECT_TRUE(money.IsNumeric());
  EXPECT_TRUE(exact.IsNumeric());
  EXPECT_TRUE(Variant(Currency::FromRaw(0)).Equals("0"));

  // Money 25001 is 2.5001 and rounds to 3. Decimal -32768.4 rounds to the 16-bit minimum. Both
  // 32767.5 and raw 327675000 (also 32767.5) round to the even 32768 and overflow.
  struct Case {
    Variant in;
    long expected_or_error;
    bool is_error;
  } cases[] = {
      {Variant(Currency::FromRaw(25000)), 2, false},  // 2.5: half to even
      {Variant(Currency::FromRaw(35000)), 4, false},
      {Variant(Currency::FromRaw(-25000)), -2, false},
      {Variant(Currency::FromRaw(25001)), 3, false},
      {Variant(*Decimal::Parse("2.5")), 2, false},
      // A double would make this 2.5 and round it down.
      {Variant(*Decimal::Parse("2.50000000000000000001")), 3, false},
      {Variant(*Decimal::Parse("-32768.4")), -32768, false},
      {Variant(*Decimal::Parse("32767.5")), kErrOverflow, true},
      {Variant(Currency::FromRaw(327675000)), kErrOverflow, true},
      {Variant(*Decimal::Parse("79228162514264337593543950335")), kErrOverflow, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in.ToText());
    if (c.is_error) {
      EXPECT_EQ(ErrorNumberOf([&] { c.in.ToInt16(); }), c.expected_or_error);
    } else {
      EXPECT_EQ(c.in.ToInt16(), c.expected_or_error);
      EXPECT_EQ(c.in.ToInt32(), c.expected_or_error);
    }
  }
  // Half to even takes 2147483647.5 up to 2147483648, one past the 32-bit maximum, so it
  // overflows. The .4 case stays at the maximum.
  EXPECT_EQ(Variant(*Decimal::Parse("2147483647.4")).ToInt32(), 2147483647);
  EXPECT_EQ(ErrorNumberOf([] { Variant(*Decimal::Parse("2147483647.5")).ToInt32(); }),
            kErrOverflow);

  // Kinds and values compare: 1.50 is 1.5, but money is not a decimal.
  EXPECT_EQ(Variant(*Decimal::Parse("1.50")), Variant(*Decimal::Parse("1.5")));
  // Variants compare by kind as well as value. Money worth 1.5 differs from both the decimal 1.5
  // and the double 1.5.
  EXPECT_NE(Variant(Currency::FromRaw(15000)), Variant(*Decimal::Parse("1.5")));
  EXPECT_NE(Variant(Currency::FromRaw(15000)), Variant(1.5));

  // Zero padding rounds half away from zero, unlike the integer conversions. 1200000.5 becomes
  // 1200001, and -2.5 becomes -3 with its sign before four digits. A 20-digit decimal is written
  // whole.
  EXPECT_EQ(FormatZeroPadded(Variant(*Decimal::Parse("1200000.5")), 10), "0001200001");
  EXPECT_EQ(FormatZeroPadded(Variant(Currency::FromRaw(-25000)), 4), "-0003");
  EXPECT_EQ(FormatZeroPadded(Variant(*Decimal::Parse("12345678901234567890")), 10),
            "12345678901234567890");
}

// A date keeps its fraction of a second: it compares and counts (CDbl), while
// its text stays the regional general date in whole seconds, cut, not
// rounded, so the last moment of a day stays on that day.
TEST(Variant, DatesKeepTheirFractionOfASecond) {
  // A tick is a ten-millionth of a second, so 9970000 ticks are 0.997 seconds.
  const PreciseDateTime last =
      PreciseDateTime(MakeDateTime(2026, 12, 13, 23, 59, 59)) + Ticks(9970000);  // .997
  const Variant v(last);
  EXPECT_EQ(v.ToPreciseDate(), last);
  // Text and ToDate cut the fraction instead of rounding it, so the moment stays at 23:59:59 on
  // the 13th. The fraction still makes it unequal to the whole second.
  EXPECT_EQ(v.ToText(), "2026/12/13 23:59:59");
  EXPECT_EQ(v.ToDate(), MakeDateTime(2026, 12, 13, 23, 59, 59));
  EXPECT_NE(v, Variant(MakeDateTime(2026, 12, 13, 23, 59, 59)));
  EXPECT_NEAR(v.ToDouble() - Variant(MakeDateTime(2026, 12, 13)).ToDouble(), 86399.997 / 86400,
              1e-9);
  EXPECT_EQ(Variant("2026-12-13 23:59:59.997").ToPreciseDate(), last);
  EXPECT_EQ(Variant("2026-12-13 23:59:59.997").ToDate(), MakeDateTime(2026, 12, 13, 23, 59, 59));
}

// The precise reader keeps up to seven fraction digits and cuts the rest, so .123456789 gives
// 1234567 ticks. A date alone means midnight. A time alone falls on 1899-12-30. Hour 24 is
// refused.
TEST(RegionalFormats, DateTextsKeepTheirFraction) {
  const PreciseDateTime day = PreciseDateTime(MakeDateTime(2026, 12, 13));
  struct Case {
    const char* text;
    std::optional<PreciseDateTime> expected;
  } cases[] = {
      {"2026-12-13 12:00:00.003", day + std::chrono::hours(12) + Ticks(30000)},
      {"2026-12-13T12:00:00.1234567", day + std::chrono::hours(12) + Ticks(1234567)},
      {"2026-12-13 12:00:00.123456789", day + std::chrono::hours(12) + Ticks(1234567)},
      {"2026/12/13 0:00:01.5", day + std::chrono::seconds(1) + Ticks(5000000)},
      {"2026-12-13", day},
      {"12:00:00.25",
       PreciseDateTime(MakeDateTime(1899, 12, 30, 12)) + Ticks(2500000)},  // a time alone
      {"2026-12-13 24:00:00", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ParsePreciseDateText(c.text), c.expected);
  }
  // The whole-second reading drops the fraction.
  EXPECT_EQ(ParseDateText("2026-12-13 23:59:59.997"), MakeDateTime(2026, 12, 13, 23, 59, 59));
}

// The long date uses Japanese date characters with unpadded month and day. The short date pads
// both. Times leave the hour unpadded.
TEST(RegionalFormats, JapaneseLayouts) {
  DateTime t = MakeDateTime(2026, 1, 5, 9, 3, 7);
  EXPECT_EQ(FormatLongDate(t), "2026年1月5日");
  EXPECT_EQ(FormatLongTime(t), "9:03:07");
  EXPECT_EQ(FormatShortDate(t), "2026/01/05");
  EXPECT_EQ(FormatGeneralDate(t), "2026/01/05 9:03:07");
}

// SetClock replaces what Now returns until ResetClock brings back the real time.
TEST(Clock, TestsCanPinIt) {
  SetClock([] { return MakeDateTime(2026, 12, 13, 23, 59, 59); });
  EXPECT_EQ(FormatShortDate(Now()), "2026/12/13");
  ResetClock();
  EXPECT_NE(Now(), MakeDateTime(2026, 12, 13, 23, 59, 59));
}

}  // namespace
}  // namespace varnel::platform
