#include "platform/text/ansi_codepage.h"

#include <gtest/gtest.h>

#include <cstdlib>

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

TEST(AnsiCodePage, OnlyWhatCannotBeConvertedBecomesAQuestionMark) {
  struct Case {
    std::string utf8, ansi;
  } cases[] = {
      {"a😀b한c", "a?b?c"},
      {"bad\xFFutf8", "bad?utf8"},
      // An invalid sequence is replaced, not the bytes its lead announced.
      {"\xE3\x41\x42", "?AB"},
      {"\xC3=1", "?=1"},
      {"\xF0\x9F\x98=", "?="},
      {"\xE0\x80\x80", "???"},  // overlong: no start of a character
      {"\xED\xA0\x80"
       "a",
       "???a"},  // a surrogate
      {"end\xE6\x97", "end?"},
  };
  for (const auto& c : cases) EXPECT_EQ(ToAnsi(c.utf8), c.ansi) << c.utf8;
  EXPECT_EQ(ToAnsiExact("店a"), "\x93Xa");
  EXPECT_EQ(ToAnsiExact("a한"), std::nullopt);
  EXPECT_EQ(ToAnsiExact("a\xFF"), std::nullopt);
}

TEST(AnsiCodePage, FitsBytesWithoutCuttingACharacter) {
  const std::string ansi = ToAnsi("ab店ｶ店");  // a b 93 58 B6 93 58
  struct Case {
    std::size_t max, fit;
  } cases[] = {{0, 0}, {2, 2}, {3, 2}, {4, 4}, {5, 5}, {6, 5}, {7, 7}, {99, 7}};
  for (const auto& c : cases) EXPECT_EQ(FitBytes(ansi, c.max), c.fit) << c.max;
  EXPECT_EQ(FitBytes("店店", 5, "UTF-8"), 3u);
  EXPECT_EQ(FitBytes("\x81\x81\xFF\x81", 3), 3u) << "a byte that starts nothing counts alone";
}

TEST(AnsiCodePage, EnvironmentChoosesTheCodePage) {
  setenv("VARNEL_CODEPAGE", "EUC-JP", 1);
  EXPECT_EQ(ToAnsi("日"), "\xC6\xFC");
  unsetenv("VARNEL_CODEPAGE");
  EXPECT_EQ(ToAnsi("日"), "\x93\xFA");
}

}  // namespace
}  // namespace varnel::platform
