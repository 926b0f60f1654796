/*
 * Computes the reflected CRC-16 with 0xA001 (0x8005 bit-reversed). It takes four bytes per step
 * from tables built at compile time, then handles the rest byte by byte.
 */
#include "platform/lzh/crc16.h"

#include <array>

namespace varnel::platform::lzh {
namespace {

// Four tables: four bytes per step, which keeps the checksum well below the
// cost of compressing the same bytes.
using Tables = std::array<std::array<std::uint16_t, 256>, 4>;

constexpr Tables MakeTables() {
  Tables t{};
  for (unsigned i = 0; i < 256; ++i) {
    unsigned r = i;
    for (int k = 0; k < 8; ++k) r = (r & 1) ? (r >> 1) ^ 0xA001u : r >> 1;
    t[0][i] = static_cast<std::uint16_t>(r);
  }
  for (unsigned i = 0; i < 256; ++i) {
    for (int k = 1; k < 4; ++k) {
      std::uint16_t prev = t[k - 1][i];
      // t[k][i] is the CRC of byte i followed by k zero bytes, so one lookup per table advances
      // four bytes.
      t[k][i] = static_cast<std::uint16_t>((prev >> 8) ^ t[0][prev & 0xFF]);
    }
  }
  return t;
}

constexpr Tables kTables = MakeTables();

}  // namespace

std::uint16_t Crc16(std::uint16_t crc, const void* data, std::size_t size) {
  const auto* p = static_cast<const std::uint8_t*>(data);
  unsigned c = crc;
  while (size >= 4) {
    // The 16-bit CRC absorbs the first two bytes; those bytes and p[2], p[3] then have 3, 2, 1 and
    // 0 bytes still to pass.
    c ^= static_cast<unsigned>(p[0]) | static_cast<unsigned>(p[1]) << 8;
    c = kTables[3][c & 0xFF] ^ kTables[2][c >> 8] ^ kTables[1][p[2]] ^ kTables[0][p[3]];
    p += 4;
    size -= 4;
  }
  while (size--) c = (c >> 8) ^ kTables[0][(c ^ *p++) & 0xFF];
  return static_cast<std::uint16_t>(c);
}

}  // namespace varnel::platform::lzh
