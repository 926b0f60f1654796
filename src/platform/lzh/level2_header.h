// The level-2 member header of LZH archives: a 26-byte base header (total
// header size, method, sizes, Unix time, level 2, data CRC, OS id) followed
// by extended headers: the common header with the header's own CRC-16, the
// file name and, where the size needs it, the attribute header.
#pragma once

#include <cstdint>
#include <string>

namespace varnel::platform::lzh {

inline constexpr char kMethodLh5[] = "-lh5-";
inline constexpr char kMethodLh0[] = "-lh0-";

struct Level2Header {
  std::string method = kMethodLh5;  // five characters
  std::uint32_t packed_size = 0;
  std::uint32_t original_size = 0;
  std::int64_t modified = 0;  // seconds since 1970-01-01 UTC
  std::uint16_t data_crc = 0;
  std::string name;  // the member's name, bytes of the ANSI code page, no folder
};

// The header's bytes. Its length depends on the name only, so a placeholder
// can be written first and overwritten once the sizes are known. Throws
// std::length_error for a name too long for the 16-bit header size.
std::string EncodeLevel2Header(const Level2Header& header);

}  // namespace varnel::platform::lzh
