/*
 * Checks the code page and UTF-8 helpers from the platform headers. Japanese text round-trips
 * through the default code page. Unmappable characters and invalid bytes become question marks.
 * VARNEL_CODEPAGE switches the code page, and the cutting helpers count characters, not bytes.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/ansi_codepage.h"
#include "platform/utf8.h"

namespace varnel::platform {
namespace {

TEST(AnsiCodePage, RoundTripsJapaneseThroughCp932) {
  std::string utf8 = "自動釣銭機元金解除ｶﾅ";
  std::string ansi = ToAnsi(utf8);
  // 9 full-width characters of two bytes, two half-width katakana of one
  EXPECT_EQ(ansi.size(), 9u * 2 + 2);
  EXPECT_EQ(ansi.substr(0, 2), "\x8E\xA9");  // 自
  EXPECT_EQ(FromAnsi(ansi), utf8);
}

TEST(AnsiCodePage, UnmappableCharactersBecomeQuestionMarks) {
  EXPECT_EQ(ToAnsi("a😀b한c"), "a?b?c");
  EXPECT_EQ(ToAnsi("bad\xFFutf8"), "bad?utf8");
}

// setenv changes the whole process, so the variable is unset before the test ends. Later tests
// then see the default code page again.
TEST(AnsiCodePage, EnvironmentChoosesTheCodePage) {
  setenv("VARNEL_CODEPAGE", "EUC-JP", 1);
  EXPECT_EQ(ToAnsi("日"), "\xC6\xFC");
  unsetenv("VARNEL_CODEPAGE");
  EXPECT_EQ(ToAnsi("日"), "\x93\xFA");
}

TEST(Utf8, CountsAndCutsCharactersNotBytes) {
  EXPECT_EQ(CharCount("会員番号abc"), 7u);
  EXPECT_EQ(Left("会員番号abc", 2), "会員");
  EXPECT_EQ(Right("会員番号abc", 4), "号abc");
  EXPECT_EQ(Right("ab", 6), "ab");
  EXPECT_EQ(Mid("会員番号", 2, 2), "員番");
}

}  // namespace
}  // namespace varnel::platform
