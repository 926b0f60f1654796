// Length-limited Huffman codes in canonical order, as the LZH block coder
// writes them: shorter codes first, equal lengths in symbol order.
#pragma once

#include <cstdint>
#include <span>

namespace varnel::platform::lzh {

// Code lengths for the frequencies, none longer than `max_length`; symbols of
// frequency 0 get length 0. When fewer than two symbols occur, every length
// stays 0 (a block codes a lone symbol without bits). Returns the number of
// symbols that occur.
int BuildCodeLengths(std::span<const std::uint32_t> freq, int max_length,
                     std::span<std::uint8_t> lengths);

// The canonical codes of the lengths (each code's bits in the low bits).
void BuildCodes(std::span<const std::uint8_t> lengths, std::span<std::uint16_t> codes);

}  // namespace varnel::platform::lzh
