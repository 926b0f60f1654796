/*
 * EmptyCheck returns -1 only for zero-length text, including the default argument, and 0 for
 * anything else, even a space or a single NUL byte.
 */
#include "common/store/empty_check.h"

#include <gtest/gtest.h>

namespace varnel {
namespace {

TEST(EmptyCheck, OnlyTheEmptyTextIsEmpty) {
  EXPECT_EQ(EmptyCheck(""), -1);
  EXPECT_EQ(EmptyCheck(), -1);
  EXPECT_EQ(EmptyCheck(" "), 0);
  EXPECT_EQ(EmptyCheck("0"), 0);
  EXPECT_EQ(EmptyCheck(std::string_view("\0", 1)), 0);
}

}  // namespace
}  // namespace varnel
