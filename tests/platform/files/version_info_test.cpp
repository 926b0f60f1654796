/*
 * Tests that GetFileVersion reads four 16-bit version words from a record in an ELF file, and
 * gives no value when there is none. Files come either from the build or from MakeElf, which can
 * set word size, byte order, section name and magic. Each of these can make the record unfindable.
 */
#include "platform/files/version_info.h"

#include <gtest/gtest.h>

#include <string>

#include "support/elf_fixture.h"
#include "support/temp_dir.h"

namespace varnel::platform {
namespace {

using testing::ElfLayout;
using testing::MakeElf;
using testing::WriteFileBytes;

void ExpectWords(const std::optional<FixedFileVersion>& v, std::uint16_t major, std::uint16_t minor,
                 std::uint16_t build, std::uint16_t revision) {
  // ASSERT in a void helper returns from the helper only, so the field checks are skipped when
  // there is no value.
  ASSERT_TRUE(v.has_value());
  EXPECT_EQ(v->major, major);
  EXPECT_EQ(v->minor, minor);
  EXPECT_EQ(v->build, build);
  EXPECT_EQ(v->revision, revision);
}

TEST(VersionInfo, ReadsTheRecordOfABuiltProgram) {
  // VARNEL_BIN_DIR comes from the build and names the folder of the built programs.
  ExpectWords(GetFileVersion(VARNEL_BIN_DIR "/version_stamped"), 1, 2, 0, 15);
  // The test programs carry the project's record too.
  EXPECT_TRUE(GetFileVersion("/proc/self/exe").has_value());
}

TEST(VersionInfo, ReadsBothWordSizesAndByteOrders) {
  testing::TempDir dir;
  // All four combinations of 32/64-bit and little/big byte order are run. 65535 is the top of a
  // 16-bit word, and 258 has both of its bytes non-zero, so swapped bytes would show.
  for (bool wide : {false, true}) {
    for (bool big : {false, true}) {
      ElfLayout layout;
      layout.wide = wide;
      layout.big_endian = big;
      layout.words = {3, 65535, 7, 258};
      WriteFileBytes(dir / "prog", MakeElf(layout));
      SCOPED_TRACE(std::string(wide ? "ELF64" : "ELF32") + (big ? " big" : " little"));
      ExpectWords(GetFileVersion((dir / "prog").string()), 3, 65535, 7, 258);
    }
  }
}

TEST(VersionInfo, FilesWithoutARecordGiveNothing) {
  testing::TempDir dir;
  ElfLayout other_section;
  other_section.section = ".comment";
  ElfLayout wrong_magic;
  wrong_magic.magic = "VARNVER0";
  // The default layout is built whole so that it can be cut short, both before its section table
  // and inside its header.
  std::string whole = MakeElf(ElfLayout{});
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"shell script", "#!/bin/sh\necho 1.2.0.15\n"},
      {"empty file", ""},
      {"other section", MakeElf(other_section)},
      {"wrong magic", MakeElf(wrong_magic)},
      {"cut before the section table", whole.substr(0, whole.size() - 20)},
      {"cut inside the header", whole.substr(0, 30)},
  };
  for (const auto& c : cases) {
    WriteFileBytes(dir / "file", c.bytes);
    EXPECT_FALSE(GetFileVersion((dir / "file").string()).has_value()) << c.what;
  }
  // A missing file, a directory and an empty path all give no value rather than failing.
  EXPECT_FALSE(GetFileVersion((dir / "missing.exe").string()).has_value());
  EXPECT_FALSE(GetFileVersion(dir.str()).has_value());
  EXPECT_FALSE(GetFileVersion("").has_value());
}

}  // namespace
}  // namespace varnel::platform
