/*
 * Checks that the helpers count and cut whole UTF-8 characters, with Mid counting from 1.
 */
#include "platform/text/utf8.h"

#include <gtest/gtest.h>

namespace varnel::platform {
namespace {

TEST(Utf8, CountsAndCutsCharactersNotBytes) {
  EXPECT_EQ(CharCount("会員番号abc"), 7u);
  EXPECT_EQ(Left("会員番号abc", 2), "会員");
  EXPECT_EQ(Right("会員番号abc", 4), "号abc");
  // Asking for more characters than exist returns the whole text.
  EXPECT_EQ(Right("ab", 6), "ab");
  EXPECT_EQ(Mid("会員番号", 2, 2), "員番");
}

}  // namespace
}  // namespace varnel::platform
