// The coder's rare block shapes, which whole files seldom reach: tiny inputs
// are coded with -lh5- even where storing would be smaller, packed into an
// archive with our header writer, and read by lhasa and 7-Zip.
#include "platform/lzh/lh5_encoder.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>

#include "platform/lzh/crc16.h"
#include "platform/lzh/huffman.h"
#include "platform/lzh/level2_header.h"
#include "support/lzh_readers.h"
#include "support/temp_dir.h"

namespace varnel {
namespace {

using testing::Members;

std::string Lh5(const std::string& input) {
  std::string out;
  platform::lzh::Lh5Encoder encoder([&out](const std::uint8_t* data, std::size_t size) {
    out.append(reinterpret_cast<const char*>(data), size);
    return true;
  });
  EXPECT_TRUE(encoder.Write(reinterpret_cast<const std::uint8_t*>(input.data()), input.size()));
  EXPECT_TRUE(encoder.Finish());
  EXPECT_EQ(encoder.BytesOut(), out.size());
  return out;
}

TEST(Lh5Encoder, BlocksOfOneOrTwoSymbolsAndCodeTablesOfOneLength) {
  const Members members = {
      {"one-literal", "a"},                             // one literal, no distance
      {"two-literals", "\x01\x02"},                     // literal lengths of one value
      {"four-literals", std::string("\0\1\2\3", 4)},    // the same, four symbols
      {"run", std::string(300, 'z')},                   // distances of one class only
      {"period-three", "abcabcabcabcabcabcabcabcabc"},  // one distance class, several lengths
      {"window-edge", std::string(8192, 'q') + "x" + std::string(8191, 'q') + "x"},
  };
  std::string archive;
  for (const auto& [name, data] : members) {
    platform::lzh::Level2Header header;
    header.name = name;
    header.original_size = static_cast<std::uint32_t>(data.size());
    header.data_crc = platform::lzh::Crc16(0, data.data(), data.size());
    const std::string packed = Lh5(data);
    header.packed_size = static_cast<std::uint32_t>(packed.size());
    archive += platform::lzh::EncodeLevel2Header(header) + packed;
  }
  archive.push_back('\0');
  testing::TempDir dir;
  testing::WriteFileBytes(dir / "forced.lzh", archive);
  testing::ExpectReadersSee(dir / "forced.lzh", members);
}

TEST(Huffman, LengthsStayWithinTheLimitAndFormACompleteCode) {
  // Fibonacci frequencies make the deepest unlimited codes.
  std::array<std::uint32_t, 30> freq{};
  std::uint32_t a = 1, b = 1;
  for (auto& f : freq) {
    f = a;
    std::uint32_t next = a + b;
    a = b;
    b = next;
  }
  for (int limit : {16, 12, 5}) {
    std::array<std::uint8_t, 30> lengths{};
    EXPECT_EQ(platform::lzh::BuildCodeLengths(freq, limit, lengths), 30);
    std::uint64_t kraft = 0;
    for (std::uint8_t l : lengths) {
      ASSERT_GE(l, 1);
      ASSERT_LE(l, limit);
      kraft += std::uint64_t{1} << (limit - l);
    }
    EXPECT_EQ(kraft, std::uint64_t{1} << limit) << limit;
    // Rarer symbols never get shorter codes.
    for (std::size_t i = 1; i < lengths.size(); ++i) EXPECT_LE(lengths[i], lengths[i - 1]);
  }
}

}  // namespace
}  // namespace varnel
