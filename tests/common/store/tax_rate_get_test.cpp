/*
 * Checks that TaxRateGet gives the old rate up to the last second before NewTaxStart and the new
 * rate from that day's midnight on. ResetState at both ends keeps these rates out of other tests.
 */
#include "common/store/tax_rate_get.h"

#include <gtest/gtest.h>

#include "common/state/state.h"

namespace varnel {
namespace {

using platform::MakeDateTime;

TEST(TaxRateGet, NewRateFromItsStartDayOn) {
  ResetState();
  State().OldTaxRate = 8;
  State().NewTaxRate = 10;
  State().NewTaxStart = MakeDateTime(2019, 10, 1);
  EXPECT_EQ(TaxRateGet(MakeDateTime(2019, 9, 30)), 8);
  EXPECT_EQ(TaxRateGet(MakeDateTime(2019, 9, 30, 23, 59, 59)), 8);
  EXPECT_EQ(TaxRateGet(MakeDateTime(2019, 10, 1)), 10);
  EXPECT_EQ(TaxRateGet(MakeDateTime(2019, 10, 1, 12, 0, 0)), 10);
  EXPECT_EQ(TaxRateGet(MakeDateTime(2030, 1, 1)), 10);
  ResetState();
}

}  // namespace
}  // namespace varnel
