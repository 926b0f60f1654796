#include "common/store/tax_calc.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace varnel {
namespace {

constexpr std::int32_t kNetBefore = 12345;  // what the caller's net amount held
constexpr std::int32_t kTaxBefore = 777;

struct TaxCase {
  std::int32_t amount;
  const char* tax_kind;
  std::int16_t rate;
  const char* rounding;
  std::int32_t net;
  std::int32_t tax;
};

// Expected values worked out by hand. Kind "1": t = amount x rate / 100. Kind
// "0": e = amount x 100 / (100 + rate), and amount - e = amount x rate / (100 + rate).
const TaxCase kTaxCases[] = {
    // tax added; t = 1050 x 5 / 100 = 52.5
    {1050, "1", 5, "0", 1050, 53},
    {1050, "1", 5, "1", 1050, 52},
    {1050, "1", 5, "2", 1050, 53},
    {-1050, "1", 5, "0", -1050, -53},
    {-1050, "1", 5, "1", -1050, -52},
    {-1050, "1", 5, "2", -1050, -53},
    // t = 1049 x 5 / 100 = 52.45: first decimal 4 stays down
    {1049, "1", 5, "0", 1049, 52},
    {1049, "1", 5, "2", 1049, 53},
    {-1049, "1", 5, "0", -1049, -52},
    {-1049, "1", 5, "2", -1049, -53},
    // t = 1000 x 10 / 100 = 100 exactly: nothing to round away
    {1000, "1", 10, "2", 1000, 100},
    // 300,000,000 x 10 = 3,000,000,000 passes 32 bits; t = 30,000,000
    {300000000, "1", 10, "1", 300000000, 30000000},
    // t = 21,474,836,470 / 100 = 214,748,364.7
    {2147483647, "1", 10, "0", 2147483647, 214748365},
    {2147483647, "1", 10, "1", 2147483647, 214748364},
    {2147483647, "1", 10, "2", 2147483647, 214748365},
    // t = -21,474,836,480 / 100 = -214,748,364.8
    {INT32_MIN, "1", 10, "0", INT32_MIN, -214748365},
    {INT32_MIN, "1", 10, "1", INT32_MIN, -214748364},
    {INT32_MIN, "1", 10, "2", INT32_MIN, -214748365},
    // t = 2,000,000,000 x 200 / 100 = 4,000,000,000 does not fit: the tax
    // stays 0 and the net amount is still written
    {2000000000, "1", 200, "0", 2000000000, 0},
    // unknown rounding: no tax, net amount written
    {1050, "1", 5, "9", 1050, 0},

    // tax included; 10 at 8%: e = 1000 / 108 = 9.259, amount - e = 80 / 108 = 0.74
    {10, "0", 8, "0", 9, 1},
    {10, "0", 8, "1", 10, 0},
    {10, "0", 8, "2", 9, 1},
    {-10, "0", 8, "0", -9, -1},
    {-10, "0", 8, "1", -10, 0},
    {-10, "0", 8, "2", -9, -1},
    // everyday prices where the tax is whole: 110 at 10%: e = 100, tax 10;
    // 1100 at 10%: e = 1000, tax 100; 135 at 8%: e = 13500 / 108 = 125, tax 10
    {110, "0", 10, "0", 100, 10},
    {110, "0", 10, "1", 100, 10},
    {110, "0", 10, "2", 100, 10},
    {1100, "0", 10, "0", 1000, 100},
    {1100, "0", 10, "1", 1000, 100},
    {1100, "0", 10, "2", 1000, 100},
    {135, "0", 8, "0", 125, 10},
    {135, "0", 8, "1", 125, 10},
    {135, "0", 8, "2", 125, 10},
    // 105 at 10%: e = 10500 / 110 = 95.45 (first decimal 4), n = 95, tax 10;
    // amount - e = 1050 / 110 = 9.545
    {105, "0", 10, "0", 95, 10},
    {105, "0", 10, "1", 96, 9},
    {105, "0", 10, "2", 95, 10},
    // 104 at 10%: e = 10400 / 110 = 94.545 (first decimal 5), n = 95, tax 9;
    // amount - e = 1040 / 110 = 9.4545
    {104, "0", 10, "0", 95, 9},
    {104, "0", 10, "1", 95, 9},
    {104, "0", 10, "2", 94, 10},
    {-104, "0", 10, "0", -95, -9},
    {-104, "0", 10, "1", -95, -9},
    {-104, "0", 10, "2", -94, -10},
    // 2,147,483,647 at 10%: amount - e = 21,474,836,470 / 110 = 195,225,786.09,
    // e = 1,952,257,860.91
    {2147483647, "0", 10, "0", 1952257861, 195225786},
    {2147483647, "0", 10, "1", 1952257861, 195225786},
    {2147483647, "0", 10, "2", 1952257860, 195225787},
    // -2,147,483,648 at 10%: amount - e = -21,474,836,480 / 110 = -195,225,786.18,
    // e = -1,952,257,861.82
    {INT32_MIN, "0", 10, "0", -1952257862, -195225786},
    {INT32_MIN, "0", 10, "1", -1952257862, -195225786},
    {INT32_MIN, "0", 10, "2", -1952257861, -195225787},
    // rate -100: the division fails, e keeps 0, and the steps after it still run
    {500, "0", -100, "0", 0, 500},
    // unknown rounding: no tax, net amount is the amount
    {110, "0", 10, "", 110, 0},

    // no tax
    {1050, "2", 5, "0", 1050, 0},
    {-1050, "2", 5, "9", -1050, 0},

    // unknown tax kind: no tax, net amount untouched
    {1050, "9", 5, "0", kNetBefore, 0},
    {1050, "", 5, "1", kNetBefore, 0},
};

TEST(TaxCalc, SplitsAmountsByKindAndRounding) {
  for (const TaxCase& c : kTaxCases) {
    SCOPED_TRACE(std::to_string(c.amount) + " kind " + c.tax_kind + " rate " +
                 std::to_string(c.rate) + " rounding " + c.rounding);
    std::int32_t net = kNetBefore;
    std::int32_t tax = kTaxBefore;
    EXPECT_EQ(TaxCalc(c.amount, c.tax_kind, c.rate, c.rounding, net, tax), 0);
    EXPECT_EQ(net, c.net);
    EXPECT_EQ(tax, c.tax);
  }
}

// Any price made of a whole net amount and a whole tax splits back into them
// exactly, whatever the rounding: no representation error may tip it.
TEST(TaxCalc, IncludedTaxOfWholePricesIsExact) {
  for (std::int16_t rate : {3, 5, 8, 10}) {
    for (std::int32_t net_price = 1; net_price <= 200000; ++net_price) {
      if (net_price * rate % 100 != 0) continue;
      std::int32_t price = net_price + net_price * rate / 100;
      for (const char* rounding : {"0", "1", "2"}) {
        std::int32_t net = 0;
        std::int32_t tax = 0;
        TaxCalc(price, "0", rate, rounding, net, tax);
        ASSERT_EQ(tax, net_price * rate / 100)
            << price << " at " << rate << "% rounding " << rounding;
        ASSERT_EQ(net, net_price) << price << " at " << rate << "% rounding " << rounding;
      }
    }
  }
}

}  // namespace
}  // namespace varnel
