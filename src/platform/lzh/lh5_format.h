// The numbers of the -lh5- method that its parser and its block coder share:
// an 8 KB window, matches of 3 to 256 bytes, and the alphabets of a block.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

namespace varnel::platform::lzh {

inline constexpr int kDicBits = 13;
inline constexpr std::uint32_t kDicSize = 1u << kDicBits;  // the farthest distance
inline constexpr std::size_t kMinMatch = 3;
inline constexpr std::size_t kMaxMatch = 256;

// Literals 0-255, then one symbol per match length (256 + length - 3).
inline constexpr int kNC = 256 + kMaxMatch - kMinMatch + 1;  // 510
// Distance classes: the bit width of distance - 1; class j > 1 is followed by
// the j - 1 low bits of distance - 1.
inline constexpr int kNP = kDicBits + 1;  // 14
inline constexpr int kMaxCodeLength = 16;
// Symbols per block: the block's size field has 16 bits.
inline constexpr std::size_t kBlockSymbols = 0xFFFF;

inline int DistanceClass(std::uint32_t distance) { return std::bit_width(distance - 1); }

}  // namespace varnel::platform::lzh
