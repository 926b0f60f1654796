// The CRC-16 of LZH archives (polynomial 0x8005, bits reflected, starting at
// 0): one over each member's original bytes, one over each level-2 header.
#pragma once

#include <cstddef>
#include <cstdint>

namespace varnel::platform::lzh {

// Continues `crc` over `size` bytes; start with 0.
std::uint16_t Crc16(std::uint16_t crc, const void* data, std::size_t size);

}  // namespace varnel::platform::lzh
