/*
 * Tests the INI-style readers and writer on one settings file in a temporary folder. Put gives
 * each case a fresh file or no file at all, so no case inherits bytes from the one before. Table
 * cases cover how reads find, trim, unquote and cap values at 255 bytes of the file's encoding.
 * They also cover how writes replace a key in place or append it, keep every other byte, and
 * refuse names or values that would break the layout without touching the file.
 */
#include "platform/files/private_profile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <string>

#include "platform/text/ansi_codepage.h"
#include "platform/text/utf8.h"
#include "support/temp_dir.h"

namespace varnel::platform {
namespace {

namespace fs = std::filesystem;
using testing::ReadFileBytes;
using testing::WriteFileBytes;

// Gives an empty string when times is zero or negative.
std::string Repeat(std::string_view piece, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

// kLongLine is far longer than the 255-byte value cap. kJunk is built with an explicit length of
// 11 so that its embedded NUL bytes are kept; a plain literal would stop at the first one.
const std::string kLongLine = Repeat("x", 10000);
const std::string kJunk = std::string("\x00\x01\xff\xfe[A\x00]=\x80\x81", 11);
const std::string kBom = "\xEF\xBB\xBF";

struct TextCase {
  const char* what;
  // An empty optional makes Put remove the file, so the read sees no file at all.
  std::optional<std::string> content;  // nothing: no file
  const char* section;
  const char* key;
  std::string expected;
  // Only the last two cases give their own default; every other case uses "dflt".
  const char* default_value = "dflt";
};

class ProfileTest : public ::testing::Test {
 protected:
  std::string Ini() const { return (dir_ / "BrontalPro.ini").string(); }
  void Put(const std::optional<std::string>& content) {
    // The file is removed before writing, so a case without content really has no file.
    fs::remove(Ini());
    if (content) WriteFileBytes(Ini(), *content);
  }
  testing::TempDir dir_;
};

TEST_F(ProfileTest, TextReadsFollowThePlatformRules) {
  // Worked caps: 150 "ab" is 300 bytes, which cuts to 255 bytes, that is 127 "ab" plus "a". In the
  // code page each 店 takes 2 bytes, so "a" plus 127 of them is exactly 255 and fits. "ab" plus 127
  // of them would need 256, so the last whole character is dropped. In the UTF-8 file each 店 is 3
  // bytes, so 255 bytes hold 85.
  const TextCase cases[] = {
      {"no file", std::nullopt, "Init", "A2END", "dflt"},
      {"no section", "[Other]\r\nA2END=x\r\n", "Init", "A2END", "dflt"},
      {"no key", "[Init]\r\nCycle=1\r\n", "Init", "A2END", "dflt"},
      {"trimmed", "[Init]\r\n  A2END  =  \t val ue \t \r\n", "Init", "A2END", "val ue"},
      {"empty value is no default", "[Init]\r\nA2END=\r\n", "Init", "A2END", ""},
      {"case of names", "[iNiT]\r\na2end=v\r\n", "INIT", "A2End", "v"},
      {"section header blanks", "  [ Init ]  \r\nA2END=v\r\n", "Init", "A2END", "v"},
      {"double quotes", "[Init]\r\nA2END=\"  a b  \"\r\n", "Init", "A2END", "  a b  "},
      {"single quotes", "[Init]\r\nA2END='q'\r\n", "Init", "A2END", "q"},
      {"unmatched quotes", "[Init]\r\nA2END=\"q'\r\n", "Init", "A2END", "\"q'"},
      {"lone quote", "[Init]\r\nA2END=\"\r\n", "Init", "A2END", "\""},
      {"inner quotes", "[Init]\r\nA2END=a\"b\"\r\n", "Init", "A2END", "a\"b\""},
      {"value with =", "[Init]\r\nA2END=a=b\r\n", "Init", "A2END", "a=b"},
      {"first key wins", "[Init]\r\nA2END=1\r\na2end=2\r\n", "Init", "A2END", "1"},
      {"first section wins", "[Init]\r\nX=1\r\n[INIT]\r\nA2END=2\r\n", "Init", "A2END", "dflt"},
      {"duplicated sections", "[Init]\r\nA2END=1\r\n[Init]\r\nA2END=2\r\n", "Init", "A2END", "1"},
      {"comment never matches", "[Init]\r\n;A2END=1\r\n", "Init", "A2END", "dflt"},
      {"comment skipped", "[Init]\r\n ;A2END=1\r\nA2END=2\r\n", "Init", "A2END", "2"},
      {"key before any section", "A2END=1\r\n[Init]\r\n", "Init", "A2END", "dflt"},
      {"key of next section", "[Init]\r\n[Net]\r\nA2END=1\r\n", "Init", "A2END", "dflt"},
      {"line without =", "[Init]\r\nA2END\r\nA2END=v\r\n", "Init", "A2END", "v"},
      {"only a line without =", "[Init]\r\nA2END\r\n", "Init", "A2END", "dflt"},
      {"no final newline", "[Init]\r\nA2END=end", "Init", "A2END", "end"},
      {"LF line ends", "[Init]\nA2END=lf\n", "Init", "A2END", "lf"},
      {"UTF-8 BOM", kBom + "[Init]\r\nA2END=bom\r\n", "Init", "A2END", "bom"},
      {"binary junk", kJunk + "\r\n[Init]\r\n" + kJunk + "\r\nA2END=ok\r\n", "Init", "A2END", "ok"},
      {"value cut at NUL", std::string("[Init]\r\nA2END=ab\0cd\r\n", 20), "Init", "A2END", "ab"},
      {"10000-character lines", "[Init]\r\n" + kLongLine + "\r\nA2END=v\r\n", "Init", "A2END", "v"},
      {"10000-character value", "[Init]\r\nA2END=" + kLongLine + "\r\n", "Init", "A2END",
       Repeat("x", 255)},
      {"300 characters", "[Init]\r\nA2END=" + Repeat("ab", 150) + "\r\n", "Init", "A2END",
       Repeat("ab", 127) + "a"},
      {"code page names and value", ToAnsi("[設定]\r\nキー = 値です\r\n"), "設定", "キー",
       "値です"},
      // 255 bytes of the code page, as the Windows buffer holds them.
      {"300 Japanese characters", ToAnsi("[Init]\r\nA2END=" + Repeat("店", 300) + "\r\n"), "Init",
       "A2END", Repeat("店", 127)},
      {"200 Japanese characters", ToAnsi("[Init]\r\nA2END=" + Repeat("店", 200) + "\r\n"), "Init",
       "A2END", Repeat("店", 127)},
      {"no half character at the cut", ToAnsi("[Init]\r\nA2END=ab" + Repeat("店", 127) + "\r\n"),
       "Init", "A2END", "ab" + Repeat("店", 126)},
      {"255 bytes fit", ToAnsi("[Init]\r\nA2END=a" + Repeat("店", 127) + "\r\n"), "Init", "A2END",
       "a" + Repeat("店", 127)},
      {"UTF-8 file counts its own bytes", kBom + "[Init]\r\nA2END=" + Repeat("店", 100) + "\r\n",
       "Init", "A2END", Repeat("店", 85)},
      {"CR line ends", "[Net]\rA2END=no\r[Init]\rCycle=1\rA2END=cr\r", "Init", "A2END", "cr"},
      {"mixed line ends", "[Init]\r\nCycle=1\rA2END=mixed\n", "Init", "A2END", "mixed"},
      {"names asked with blanks", "[Init]\r\nA2END=v\r\n", "  Init\t", " A2END  ", "v"},
      {"default loses trailing blanks", "[Init]\r\n", "Init", "A2END", "  d", "  d  "},
      {"blank default", std::nullopt, "Init", "A2END", "", "   "},
  };
  // Every case calls Put first, so it sees only its own content.
  for (const auto& c : cases) {
    Put(c.content);
    EXPECT_EQ(GetPrivateProfileString(c.section, c.key, c.default_value, Ini()), c.expected)
        << c.what;
  }
}

TEST_F(ProfileTest, MissingKeyGivesTheDefaultCappedLikeAnyValue) {
  EXPECT_EQ(GetPrivateProfileString("Init", "A2END", "", Ini()), "");
  // The default is capped like a value read from the file: 300 of 店 become 127 characters and 300
  // "x" become 255. With an empty path the default comes back unchanged.
  EXPECT_EQ(CharCount(GetPrivateProfileString("Init", "A2END", Repeat("店", 300), Ini())), 127u);
  EXPECT_EQ(GetPrivateProfileString("Init", "A2END", Repeat("x", 300), Ini()), Repeat("x", 255));
  EXPECT_EQ(GetPrivateProfileString("Init", "A2END", "d", ""), "d");
}

// Empty or quoted-empty values give the default 15, while text without leading digits gives 0.
// Numbers are read up to the first non-digit, with leading blanks and a sign allowed, "0x" hex,
// and surrounding quotes removed. Overflow wraps modulo 2^32: 4294967297 gives 1, 2147483648 gives
// -2147483648, and 99999999999 minus 23 times 4294967296 gives 1215752191.
TEST_F(ProfileTest, IntegerReadsFollowThePlatformRules) {
  const struct {
    std::optional<std::string> value;  // nothing: no key
    std::int32_t expected;
  } cases[] = {
      {std::nullopt, 15},
      {"", 15},
      {"''", 15},
      {"-1", -1},
      {"42", 42},
      {"  +7", 7},
      {"\t12abc", 12},
      {"abc", 0},
      {"-", 0},
      {"0x10", 16},
      {"0X1f", 31},
      {"0xFFFFFFFF", -1},
      {"0x1g", 1},
      {"0x", 0},
      {"'33'", 33},
      {"1 2", 1},
      {"4294967297", 1},
      {"2147483648", -2147483648LL},
      {"-2147483649", 2147483647},
      {"99999999999", 1215752191},
  };
  for (const auto& c : cases) {
    // A case with no value leaves only the section header, so the key is missing but the file
    // exists. The lines after the loop then check a missing file.
    Put(c.value ? "[Init]\r\nCycle=" + *c.value + "\r\n" : "[Init]\r\n");
    EXPECT_EQ(GetPrivateProfileInt("Init", "Cycle", 15, Ini()), c.expected)
        << (c.value ? *c.value : "(no key)");
  }
  fs::remove(Ini());
  EXPECT_EQ(GetPrivateProfileInt("Init", "Cycle", 15, Ini()), 15);
}

// The replaced line loses its blanks but keeps the file's spelling of the key. A new key goes
// after the section's last non-empty line, and a new section goes at the end. A missing final
// newline is added as CRLF before appending, and added lines end in CRLF even in a CR-only file.
// Only the first matching section is changed, a UTF-8 file with a BOM stays UTF-8, and a value
// outside the code page is written as '?'.
TEST_F(ProfileTest, WritesReplaceOrAppendAndKeepEveryOtherByte) {
  const struct {
    const char* what;
    std::optional<std::string> before;
    std::string section, key, value;
    std::string after;
  } cases[] = {
      {"creates the file", std::nullopt, "Wake", "WakeInit", "1", "[Wake]\r\nWakeInit=1\r\n"},
      {"creates the section after comments", "; shop\r\n[Init]\r\nCycle=15\r\n", "Wake", "WakeInit",
       "0", "; shop\r\n[Init]\r\nCycle=15\r\n[Wake]\r\nWakeInit=0\r\n"},
      {"replaces in place, keeps spelling", "[wake]\r\n;note\r\n wakeinit = 5 \r\nX=2\r\n", "Wake",
       "WakeInit", "1", "[wake]\r\n;note\r\n wakeinit=1\r\nX=2\r\n"},
      {"appends after the section's last line", "[Wake]\r\nA=1\r\n\r\n[Next]\r\nB=2\r\n", "Wake",
       "WakeInit", "1", "[Wake]\r\nA=1\r\nWakeInit=1\r\n\r\n[Next]\r\nB=2\r\n"},
      {"no final newline", "[Wake]\r\nA=1", "Wake", "WakeInit", "1",
       "[Wake]\r\nA=1\r\nWakeInit=1\r\n"},
      {"no final newline, new section", "[Init]\nA=1", "Wake", "WakeInit", "1",
       "[Init]\nA=1\r\n[Wake]\r\nWakeInit=1\r\n"},
      {"commented key is not replaced", "[Wake]\r\n;WakeInit=0\r\n", "Wake", "WakeInit", "1",
       "[Wake]\r\n;WakeInit=0\r\nWakeInit=1\r\n"},
      {"bad input kept",
       kBom + "[Init]\n" + kLongLine + "\n" + kJunk +
           "\r\n[Wake]\r\nWakeInit=0\r\n[WAKE]\r\nWakeInit=9",
       "Wake", "WakeInit", "1",
       kBom + "[Init]\n" + kLongLine + "\n" + kJunk +
           "\r\n[Wake]\r\nWakeInit=1\r\n[WAKE]\r\nWakeInit=9"},
      {"code page", ToAnsi("[店]\r\n"), "店", "名前", "値 'a'", ToAnsi("[店]\r\n名前=値 'a'\r\n")},
      {"UTF-8 file stays UTF-8", kBom + "[店]\r\n", "店", "名前", "値",
       kBom + "[店]\r\n名前=値\r\n"},
      {"CR line ends, replaced", "[Wake]\rWakeInit=0\rX=1\r", "Wake", "WakeInit", "1",
       "[Wake]\rWakeInit=1\rX=1\r"},
      {"CR line ends, added", "[Wake]\rX=1\r[Next]\r", "Wake", "WakeInit", "1",
       "[Wake]\rX=1\rWakeInit=1\r\n[Next]\r"},
      {"value outside the code page", ToAnsi("[店]\r\n"), "店", "名前", "한",
       ToAnsi("[店]\r\n名前=?\r\n")},
  };
  for (const auto& c : cases) {
    Put(c.before);
    EXPECT_TRUE(WritePrivateProfileString(c.section, c.key, c.value, Ini())) << c.what;
    EXPECT_EQ(ReadFileBytes(Ini()), c.after) << c.what;
  }
  // No temporary file is left beside the settings file.
  int entries = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir_.path())) ++entries;
  EXPECT_EQ(entries, 1);
}

TEST_F(ProfileTest, WrittenValuesReadBack) {
  // The surrounding blanks of the written value are gone when it is read back, and names match
  // regardless of case.
  ASSERT_TRUE(WritePrivateProfileString("SQLSERVER", "ADDRESS", "  127.0.0.11  ", Ini()));
  ASSERT_TRUE(WritePrivateProfileString("SQLSERVER", "名前", "店の名前", Ini()));
  EXPECT_EQ(GetPrivateProfileString("sqlserver", "address", "", Ini()), "127.0.0.11");
  EXPECT_EQ(GetPrivateProfileString("SQLSERVER", "名前", "", Ini()), "店の名前");
  // Names with blanks are written and then found again with the same blanks.
  ASSERT_TRUE(WritePrivateProfileString("  Init  ", " A2END ", "v", Ini()));
  EXPECT_EQ(GetPrivateProfileString("  Init  ", " A2END ", "", Ini()), "v");
}

TEST_F(ProfileTest, WritesThatWouldBreakTheLayoutFailAndLeaveTheFile) {
  const std::string before = "[Wake]\r\nWakeInit=0\r\n";
  const struct {
    // Each case is refused: a value with a line break, a key with '=' or a leading ';', a section
    // with ']', an empty name, a NUL inside the key (its length of 5 keeps the NUL), names outside
    // the code page, and invalid UTF-8. Unlike values, names outside the code page are refused
    // rather than written as '?'.
    std::string section, key, value;
  } cases[] = {
      {"Wake", "WakeInit", "1\r\n[Other]\r\nX=1"},
      {"Wake", "WakeInit", "1\n"},
      {"Wake", "Wake=Init", "1"},
      {"Wa]ke", "WakeInit", "1"},
      {"Wake", ";WakeInit", "1"},
      {"Wake", "", "1"},
      {"", "WakeInit", "1"},
      {"Wake", std::string("Wake\0", 5), "1"},
      {"Wake", "한국", "1"},
      {"한", "WakeInit", "1"},
      {"Wake", "bad\xFFutf8", "1"},
  };
  for (const auto& c : cases) {
    Put(before);
    EXPECT_FALSE(WritePrivateProfileString(c.section, c.key, c.value, Ini())) << c.key;
    EXPECT_EQ(ReadFileBytes(Ini()), before) << c.key;
  }
  // A path that names a folder is no settings file: nothing is replaced.
  fs::create_directory(dir_ / "folder.ini");
  // A path that is a directory and a path whose parent folder does not exist both fail. The
  // directory is left in place.
  EXPECT_FALSE(WritePrivateProfileString("Wake", "WakeInit", "1", (dir_ / "folder.ini").string()));
  EXPECT_TRUE(fs::is_directory(dir_ / "folder.ini"));
  EXPECT_FALSE(
      WritePrivateProfileString("Wake", "WakeInit", "1", (dir_ / "no/such/x.ini").string()));
}

TEST_F(ProfileTest, ReplacingKeepsTheFileMode) {
  WriteFileBytes(Ini(), "[Credentials]\r\n");
  // The file is owner read and write only (0600) and must still be 0600 after the rewrite.
  fs::permissions(Ini(), fs::perms::owner_read | fs::perms::owner_write);
  ASSERT_TRUE(WritePrivateProfileString("Credentials", "K", "secret", Ini()));
  EXPECT_EQ(fs::status(Ini()).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(ProfileTest, ReadOnlyFileIsRefusedAndKept) {
  const std::string before = "[Wake]\r\nWakeInit=0\r\n";
  WriteFileBytes(Ini(), before);
  // With the file at 0444 the write fails, and both the bytes and the mode stay as they were.
  fs::permissions(Ini(), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  EXPECT_FALSE(WritePrivateProfileString("Wake", "WakeInit", "1", Ini()));
  EXPECT_EQ(ReadFileBytes(Ini()), before);
  EXPECT_EQ(fs::status(Ini()).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
}

TEST_F(ProfileTest, WindowsStylePathsAreMapped) {
  fs::create_directories(dir_ / "Prog");
  WriteFileBytes(dir_ / "Prog/BrontalPro.ini", "[Init]\r\nCycle=7\r\n");
  // A backslash path with different case finds the existing Prog/BrontalPro.ini, so 7 comes back
  // rather than the default 15.
  EXPECT_EQ(GetPrivateProfileInt("Init", "Cycle", 15, dir_.str() + "\\prog\\brontalpro.INI"), 7);
}

}  // namespace
}  // namespace varnel::platform
