/*
 * Checks FileSha256 against the output of the sha256sum tool, and ReadSha256File's parsing of a
 * checksum file: the 64-digit hex digest at the start of the first line, in lower case, or nothing
 * when that line has no such digest or the file is missing.
 */
#include "platform/files/file_digest.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/child_process.h"
#include "support/temp_dir.h"

namespace varnel::platform {
namespace {

namespace fs = std::filesystem;
using testing::CommandOutput;
using testing::WriteFileBytes;

TEST(FileSha256, AgreesWithSha256sum) {
  testing::TempDir dir;
  std::string big;
  // 300000 bytes whose values run from 0 to 250 in a pattern that repeats every 251 bytes.
  for (unsigned i = 0; i < 300000; ++i) big.push_back(static_cast<char>(i * 7919u % 251u));
  WriteFileBytes(dir / "empty", "");
  WriteFileBytes(dir / "big", big);
  for (const char* name : {"empty", "big"}) {
    SCOPED_TRACE(name);
    // sha256sum prints the digest and then the name; the first 64 characters are the digest.
    std::string reference = CommandOutput({"sha256sum", (dir / name).string()}).substr(0, 64);
    EXPECT_EQ(FileSha256((dir / name).string()), reference);
  }
  EXPECT_FALSE(FileSha256((dir / "missing").string()).has_value());
}

TEST(ReadSha256File, TakesTheDigestOfTheFirstLine) {
  testing::TempDir dir;
  const std::string hex = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
  std::string upper = hex;
  // An upper-case copy of the digest, which must come back as the lower-case one.
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  const struct {
    const char* what;
    std::string text;
    // nullopt marks a line to be rejected: 63 digits, 65 digits, a non-hex first character, or no
    // text at all.
    std::optional<std::string> digest;
  } cases[] = {
      {"text mode", hex + "  Galdrin\n", hex},
      {"binary mode", hex + " *Galdrin\n", hex},
      {"escaped name", "\\" + hex + "  Gal\\\\drin\n", hex},
      {"digest alone", hex, hex},
      {"Windows line end", hex + "  Galdrin\r\n", hex},
      {"upper case", upper + "  Galdrin\n", hex},
      {"second line ignored", hex + "  a\nnot a digest\n", hex},
      {"short", hex.substr(1) + "  Galdrin\n", std::nullopt},
      {"long", hex + "0  Galdrin\n", std::nullopt},
      {"not hex", std::string("z").append(hex, 1) + "  Galdrin\n", std::nullopt},
      {"empty", "", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFileBytes(dir / "sum", c.text);
    EXPECT_EQ(ReadSha256File((dir / "sum").string()), c.digest);
  }
  EXPECT_FALSE(ReadSha256File((dir / "missing").string()).has_value());
}

}  // namespace
}  // namespace varnel::platform
