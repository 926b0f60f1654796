// The archiver checked against independent readers only (lhasa and 7-Zip):
// every archive made here must list in order, pass the reader's own test and
// extract byte-equal.
#include "platform/lzh/unlha32.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "platform/files/paths.h"
#include "platform/lzh/crc16.h"
#include "platform/text/ansi_codepage.h"
#include "support/lzh_readers.h"
#include "support/temp_dir.h"

namespace varnel {
namespace {

namespace fs = std::filesystem;
using testing::LzhReader;
using testing::ReadFileBytes;
using testing::TempDir;
using testing::WriteFileBytes;

using testing::ExpectReadersSee;
using testing::Members;

int Archive(const std::string& command_line, std::string* message = nullptr) {
  char output[256];
  int rc = platform::Unlha(0, platform::ToAnsi(command_line), output, sizeof output);
  if (message) *message = platform::FromAnsi(output);
  return rc;
}

std::string Random(std::size_t size, unsigned seed) {
  std::mt19937 gen(seed);
  std::string s(size, '\0');
  for (char& c : s) c = static_cast<char>(gen());
  return s;
}

// Text of words, lines and numbers: several Huffman blocks at a few MB.
std::string Text(std::size_t size, unsigned seed) {
  static const char* words[] = {"店舗", "送信",   "error", "FTP", "接続",    "0000123456", "log",
                                "元金", "Kelvar", "の",    "を",  "timeout", "2024/03/05"};
  std::mt19937 gen(seed);
  std::string s;
  while (s.size() < size) {
    s += words[gen() % std::size(words)];
    s += gen() % 9 == 0 ? "\r\n" : " ";
    if (gen() % 5 == 0) s += std::to_string(gen() % 100000);
  }
  s.resize(size);
  return platform::ToAnsi(s).substr(0, size);
}

std::string Repeat(const std::string& unit, std::size_t times) {
  std::string s;
  for (std::size_t i = 0; i < times; ++i) s += unit;
  return s;
}

std::vector<std::string> SevenZip(const fs::path& archive, const std::string& property) {
  std::vector<std::string> values;
  for (const auto& member : testing::SevenZipProperties(archive)) {
    for (const auto& [key, value] : member) {
      if (key == property) values.push_back(value);
    }
  }
  return values;
}

TEST(Crc16, MatchesTheCheckValueInPiecesOfAnySize) {
  const std::string check = "123456789";
  EXPECT_EQ(platform::lzh::Crc16(0, check.data(), check.size()), 0xBB3D);
  const std::string data = Random(1000, 7);
  std::uint16_t whole = platform::lzh::Crc16(0, data.data(), data.size());
  for (std::size_t cut : {1u, 3u, 4u, 5u, 999u}) {
    std::uint16_t crc = platform::lzh::Crc16(0, data.data(), cut);
    EXPECT_EQ(platform::lzh::Crc16(crc, data.data() + cut, data.size() - cut), whole) << cut;
  }
}

class Unlha32Test : public ::testing::Test {
 protected:
  void Put(const Members& members) {
    for (const auto& [name, bytes] : members) WriteFileBytes(dir_ / name, bytes);
  }
  std::string List(const Members& members) const {
    std::string list;
    for (const auto& [name, bytes] : members) list += " \"" + (dir_ / name).string() + "\"";
    return list;
  }
  // Files of the folder besides the archive's sources.
  std::vector<std::string> Leftovers() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(out_.path())) {
      names.push_back(e.path().filename().string());
    }
    return names;
  }
  fs::path Lzh(const std::string& base) const { return out_ / (base + ".lzh"); }

  TempDir dir_, out_;
};

TEST_F(Unlha32Test, EveryKindOfContentReadsBackWithBothReaders) {
  const std::string unit8191 = Random(8191, 1), unit8192 = Random(8192, 2);
  const Members members = {
      {"empty.txt", ""},
      {"one.bin", "x"},
      {"two.bin", "ab"},
      {"short.txt", "hello hello hello hello\r\n"},
      {"random.bin", Random(100000, 3)},
      {"zeros.bin", std::string(3 << 20, '\0')},
      {"ab.txt", Repeat("ab", 300000)},
      // Repeats at the window's full length, one byte short of it, and one
      // byte beyond it.
      {"edge8191.bin", Repeat(unit8191, 30)},
      {"edge8192.bin", Repeat(unit8192, 30)},
      {"edge8193.bin", Repeat(Random(8193, 4), 30)},
      {"blocks.txt", Text(3 << 20, 5)},
      // Blocks of literals only and blocks of text in turn: each block is
      // parsed with the costs of a block quite unlike it.
      {"turns.bin", Random(140000, 9) + Text(1 << 20, 10) + Random(140000, 11) + Text(300000, 12)},
      {"Mixed Case Name.Log", Text(5000, 6) + Random(3000, 8) + Text(5000, 6)},
  };
  Put(members);
  std::string message;
  ASSERT_EQ(Archive("a -n " + (out_ / "all").string() + List(members), &message), 0) << message;
  ExpectReadersSee(Lzh("all"), members);

  // Members that do not shrink are stored.
  std::vector<std::string> methods = SevenZip(Lzh("all"), "Method");
  EXPECT_THAT(methods,
              ::testing::ElementsAre("-lh0-", "-lh0-", "-lh0-", "-lh5-", "-lh0-", "-lh5-", "-lh5-",
                                     "-lh5-", "-lh5-", "-lh0-", "-lh5-", "-lh5-", "-lh5-"));
  EXPECT_LT(fs::file_size(Lzh("all")), 3u << 20);
  EXPECT_THAT(Leftovers(), ::testing::ElementsAre("all.lzh"));
}

TEST_F(Unlha32Test, MembersKeepTheFilesTimeAndNameWithoutFolder) {
  WriteFileBytes(dir_ / "sub" / "dated.log", "dated");
  using namespace std::chrono;
  const sys_seconds when = sys_days{2023y / 1 / 5} + hours{10} + minutes{20} + seconds{30};
  fs::last_write_time(dir_ / "sub" / "dated.log", file_clock::from_sys(when));
  ASSERT_EQ(Archive("a " + (out_ / "t").string() + " " + (dir_ / "sub" / "dated.log").string()), 0);
  EXPECT_THAT(SevenZip(Lzh("t"), "Path"), ::testing::ElementsAre("dated.log"));
  EXPECT_THAT(SevenZip(Lzh("t"), "Modified"), ::testing::ElementsAre("2023-01-05 10:20:30"));
}

TEST_F(Unlha32Test, JapaneseNamesAreStoredInTheAnsiCodePage) {
  const Members members = {
      {"ChashCanger_元金登録.Log", Text(20000, 9)},
      {"店舗ログ.txt", "店舗\r\n"},
  };
  Put(members);
  ASSERT_EQ(Archive("a -n " + (out_ / "日本語").string() + List(members)), 0);
  ASSERT_TRUE(fs::exists(Lzh("日本語")));
  ExpectReadersSee(Lzh("日本語"), members);
}

TEST_F(Unlha32Test, NamesWithABackslashAsSecondByteStayWhole) {
  // 表 and ソ end in 0x5C in CP932. 7-Zip on Linux, without that code page,
  // reads the byte as a folder separator, so only lhasa judges these.
  const Members members = {{"表示.txt", "a"}, {"ソフト.log", Text(4000, 10)}};
  Put(members);
  ASSERT_EQ(Archive("a " + (out_ / "x").string() + List(members)), 0);
  ExpectReadersSee(Lzh("x"), members, {LzhReader::kLhasa});
}

TEST_F(Unlha32Test, HeaderSizesOfEveryLowByteRead) {
  // Names from 200 to 240 bytes take the header size across 256, where its
  // low byte would be 0 and read as the end of the archive.
  Members members;
  for (int n = 200; n <= 240; n += 4) {
    members.push_back(
        {std::string(static_cast<std::size_t>(n) - 4, 'n') + ".txt", std::to_string(n)});
  }
  members.push_back({std::string(218, 'p') + ".txt", "222"});
  Put(members);
  ASSERT_EQ(Archive("a " + (out_ / "long").string() + List(members)), 0);
  ExpectReadersSee(Lzh("long"), members);
}

TEST_F(Unlha32Test, AddingReplacesAMemberOfTheSameNameInPlaceAndKeepsTheOthers) {
  Put({{"a.txt", Text(30000, 11)}, {"b.txt", "old b"}, {"c.bin", Random(5000, 12)}});
  const std::string a = ReadFileBytes(dir_ / "a.txt"), c = ReadFileBytes(dir_ / "c.bin");
  ASSERT_EQ(Archive("a -n " + (out_ / "u").string() +
                    List({{"a.txt", ""}, {"b.txt", ""}, {"c.bin", ""}})),
            0);
  const std::string before = ReadFileBytes(Lzh("u"));

  // The kept members come from the archive, not from their files.
  fs::remove(dir_ / "a.txt");
  WriteFileBytes(dir_ / "c.bin", "changed since");
  Put({{"B.TXT", "new B"}, {"d.txt", "d"}});
  fs::remove(dir_ / "b.txt");
  ASSERT_EQ(Archive("a -n " + (out_ / "u").string() + List({{"d.txt", ""}, {"B.TXT", ""}})), 0);
  ExpectReadersSee(Lzh("u"), {{"a.txt", a}, {"B.TXT", "new B"}, {"c.bin", c}, {"d.txt", "d"}});

  // The first member, header and data, is the same bytes as before.
  const std::string after = ReadFileBytes(Lzh("u"));
  auto word = [&](std::size_t at) {
    return static_cast<std::uint8_t>(before[at]) | static_cast<std::uint8_t>(before[at + 1]) << 8;
  };
  const std::size_t first = word(0) + (word(7) | static_cast<std::size_t>(word(9)) << 16);
  EXPECT_EQ(after.substr(0, first), before.substr(0, first));
  EXPECT_THAT(Leftovers(), ::testing::ElementsAre("u.lzh"));
}

// A stored member with a level-0 or level-1 header, as older writers made
// them (the readers vouch for the bytes before the update).
std::string OldStyleMember(int level, const std::string& name, const std::string& data) {
  std::string h;
  auto put = [&h](std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) h.push_back(static_cast<char>(v >> (8 * i)));
  };
  h += "-lh0-";
  put(static_cast<std::uint32_t>(data.size()), 4);
  put(static_cast<std::uint32_t>(data.size()), 4);
  put((5u << 11) | (30u << 5), 2);                // 05:30:00
  put(((2020u - 1980) << 9) | (4u << 5) | 1, 2);  // 2020-04-01
  h.push_back(0x20);                              // attribute: archived
  h.push_back(static_cast<char>(level));
  h.push_back(static_cast<char>(name.size()));
  h += name;
  put(platform::lzh::Crc16(0, data.data(), data.size()), 2);
  if (level == 1) {
    h.push_back('M');
    put(0, 2);  // no extended header
  }
  unsigned sum = 0;
  for (unsigned char c : h) sum += c;
  return std::string(1, static_cast<char>(h.size())) + static_cast<char>(sum & 0xFF) + h + data;
}

TEST_F(Unlha32Test, UpdatesArchivesWithOlderHeaderLevels) {
  WriteFileBytes(Lzh("old"), OldStyleMember(0, "old0.txt", "level zero") +
                                 OldStyleMember(1, "old1.txt", "level one") + std::string(1, '\0'));
  ExpectReadersSee(Lzh("old"), {{"old0.txt", "level zero"}, {"old1.txt", "level one"}});
  Put({{"new.txt", "new"}, {"OLD1.TXT", "replaced"}});
  ASSERT_EQ(Archive("a " + (out_ / "old").string() + List({{"new.txt", ""}, {"OLD1.TXT", ""}})), 0);
  ExpectReadersSee(Lzh("old"),
                   {{"old0.txt", "level zero"}, {"OLD1.TXT", "replaced"}, {"new.txt", "new"}});
}

TEST_F(Unlha32Test, AFailureLeavesTheArchiveAsItWas) {
  Put({{"a.txt", "a"}, {"b.txt", "b"}});
  fs::create_directories(dir_ / "folder");
  // Nobody writes to the FIFO: opening it to read would wait for ever.
  ASSERT_EQ(::mkfifo((dir_ / "fifo").c_str(), 0600), 0);
  ASSERT_EQ(Archive("a " + (out_ / "f").string() + List({{"a.txt", ""}})), 0);
  const std::string before = ReadFileBytes(Lzh("f"));

  const struct {
    const char* files;
    int result;
  } cases[] = {
      {"b.txt missing.txt", platform::kUnlhaErrorFileRead},
      {"missing.txt b.txt", platform::kUnlhaErrorFileRead},
      {"b.txt folder", platform::kUnlhaErrorFileRead},
      {"b.txt fifo", platform::kUnlhaErrorFileRead},
  };
  for (const auto& c : cases) {
    std::string list;
    std::string files = c.files;
    for (std::size_t at = 0, next; at < files.size(); at = next + 1) {
      next = files.find(' ', at);
      if (next == std::string::npos) next = files.size();
      list += ' ';
      list += (dir_ / files.substr(at, next - at)).string();
    }
    std::string message;
    EXPECT_EQ(Archive("a " + (out_ / "f").string() + list, &message), c.result) << c.files;
    EXPECT_FALSE(message.empty());
    EXPECT_TRUE(ReadFileBytes(Lzh("f")) == before) << c.files;
  }
  // A first run that fails makes no archive.
  EXPECT_NE(Archive("a " + (out_ / "g").string() + " " + (dir_ / "missing.txt").string()), 0);
  EXPECT_THAT(Leftovers(), ::testing::ElementsAre("f.lzh"));

  // An archive this program cannot read is not touched.
  WriteFileBytes(out_ / "bad.lzh", "not an archive at all, but long enough to hold a header");
  EXPECT_EQ(Archive("a " + (out_ / "bad").string() + List({{"a.txt", ""}})),
            platform::kUnlhaErrorArchive);
  EXPECT_EQ(ReadFileBytes(out_ / "bad.lzh"),
            "not an archive at all, but long enough to hold a header");
  fs::remove(out_ / "bad.lzh");

  // A folder that cannot take the archive.
  EXPECT_EQ(Archive("a " + (out_ / "no" / "such").string() + List({{"a.txt", ""}})),
            platform::kUnlhaErrorWrite);
  EXPECT_THAT(Leftovers(), ::testing::ElementsAre("f.lzh"));
}

TEST_F(Unlha32Test, CommandLinesAsTheCallersWriteThem) {
  // Windows paths map under the drive root; ".lzh" is added to a base
  // without extension only.
  const fs::path root = platform::MapPath("c:\\");
  WriteFileBytes(root / "front" / "data" / "borkel.dat", "dat");
  fs::create_directories(root / "temp");
  EXPECT_EQ(Archive("a -n c:\\temp\\0000012345 c:\\front\\data\\borkel.dat"), 0);
  ExpectReadersSee(root / "temp" / "0000012345.lzh", {{"borkel.dat", "dat"}});
  EXPECT_EQ(Archive("A -N c:\\TEMP\\named.LZH c:\\Front\\DATA\\Borkel.dat"), 0);
  ExpectReadersSee(root / "temp" / "named.LZH", {{"borkel.dat", "dat"}});

  const struct {
    const char* line;
    int result;
  } refused[] = {
      {"", platform::kUnlhaErrorCommandLine},
      {"x c:\\temp\\a c:\\front\\data\\borkel.dat", platform::kUnlhaErrorCommandLine},
      {"a -n c:\\temp\\a", platform::kUnlhaErrorCommandLine},
      {"a -n", platform::kUnlhaErrorCommandLine},
      {"a -q c:\\temp\\a c:\\front\\data\\borkel.dat", platform::kUnlhaErrorCommandLine},
  };
  for (const auto& r : refused) EXPECT_EQ(Archive(r.line), r.result) << r.line;

  // The outcome text is cut to the buffer, NUL included; no buffer is fine.
  char small[8];
  EXPECT_NE(platform::Unlha(0, "x", small, sizeof small), 0);
  EXPECT_EQ(std::string(small).size(), 7u);
  EXPECT_NE(platform::Unlha(0, "x", nullptr, 0), 0);
}

}  // namespace
}  // namespace varnel
