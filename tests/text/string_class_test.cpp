/*
 * Checks how StringClass sizes its buffer: room is counted in characters, not bytes, and grows
 * only on Append, by whole steps of the size set with BufSize (65536 when none is set). Setting
 * the text with Text(value) makes the buffer exactly that text's character count, with no spare
 * room. The tests trace the buffer length through sequences of appends, including multi-byte UTF-8
 * text and a character whose bytes arrive in separate appends.
 */
#include "text/string_class.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/text/utf8.h"

namespace varnel {
namespace {

TEST(StringClass, StartsEmptyAndIgnoresEmptyAppends) {
  StringClass s;
  EXPECT_EQ(s.Text(), "");
  s.Append("");
  EXPECT_EQ(s.Text(), "");
  EXPECT_EQ(s.BufferLength(), 0);
}

// Worked numbers: after Text("abc") the buffer is 3 with no room, so "d" adds one step (3 +
// 65536); the 65535 x's take exactly the remaining room, and "y" then needs a second step.
TEST(StringClass, AppendAfterTextGrowsOneDefaultStep) {
  StringClass s;
  s.Text("abc");
  EXPECT_EQ(s.BufferLength(), 3);  // no spare room after setting the text
  s.Append("d");
  EXPECT_EQ(s.Text(), "abcd");
  EXPECT_EQ(s.BufferLength(), 3 + 65536);
  s.Append(std::string(65535, 'x'));  // fills the room exactly
  EXPECT_EQ(s.BufferLength(), 3 + 65536);
  s.Append("y");
  EXPECT_EQ(s.BufferLength(), 3 + 2 * 65536);
  EXPECT_EQ(s.Text(), "abcd" + std::string(65535, 'x') + "y");
}

// The step stays 4 because sizes of zero and below are ignored; ten characters need three steps
// (12), and setting the text shrinks the buffer back to its own length.
TEST(StringClass, GrowsByWholeStepsAndIgnoresStepsBelowOne) {
  StringClass s;
  s.BufSize(4);
  s.BufSize(0);
  s.BufSize(-5);
  s.Append("0123456789");  // three steps of 4
  EXPECT_EQ(s.BufferLength(), 12);
  EXPECT_EQ(s.Text(), "0123456789");
  s.Text("reset");
  EXPECT_EQ(s.BufferLength(), 5);
  EXPECT_EQ(s.Text(), "reset");
}

TEST(StringClass, CountsCharactersNotBytes) {
  StringClass s;
  s.BufSize(4);
  // characters in use after each piece: 2, 5, 7, 9; buffer 4, 8, 8, 12
  const struct {
    const char* piece;
    std::int64_t buffer_length;
  } steps[] = {{"自動", 4}, {"釣銭機", 8}, {"元金", 8}, {"解除", 12}};
  std::string expected;
  for (const auto& step : steps) {
    s.Append(step.piece);
    expected += step.piece;
    EXPECT_EQ(s.BufferLength(), step.buffer_length) << step.piece;
  }
  EXPECT_EQ(s.Text(), expected);
  EXPECT_EQ(s.Text(), "自動釣銭機元金解除");

  // The buffer follows the character count (4), not the byte count; the single "a" that follows
  // has no room, so it adds one step of 4.
  s.Text("ｶﾅ漢字");  // four characters, ten bytes
  EXPECT_EQ(s.BufferLength(), 4);
  s.Append("a");
  EXPECT_EQ(s.BufferLength(), 8);
  EXPECT_EQ(s.Text(), "ｶﾅ漢字a");
}

TEST(StringClass, CountsMixedWidthsLikeThePlatform) {
  // one- to four-byte characters at every offset within eight-byte words
  const std::string mixed = "aé自😀ｶb漢字😀😀xyzé";
  // Each pass drops a different number of leading characters, so every character starts at a
  // different byte offset. With a step of 1, the buffer must equal the platform's own character
  // count.
  for (std::size_t skip = 0; skip < platform::CharCount(mixed); ++skip) {
    std::string text = platform::Mid(mixed, skip + 1, mixed.size()) + mixed;
    StringClass s;
    s.BufSize(1);
    s.Append(text);
    EXPECT_EQ(s.BufferLength(), static_cast<std::int64_t>(platform::CharCount(text))) << skip;
  }
}

// Bytes of one character split across appends must count as one character: with a step of 1, the
// final buffer is 2 for two characters.
TEST(StringClass, CharacterSplitAcrossPiecesCountsOnce) {
  StringClass s;
  s.BufSize(1);
  s.Append("\xE3\x81");  // the first two bytes of あ
  s.Append("\x82");
  s.Append("b");
  EXPECT_EQ(s.Text(), "あb");
  EXPECT_EQ(s.BufferLength(), 2);
}

}  // namespace
}  // namespace varnel
