// The block coder of the -lh5- method: symbols (literals and matches) in,
// blocks of static Huffman codes out, each made for its block's symbols and
// coded in front of them (literals and lengths in one code, distance classes
// in another, and a third code for the first code's lengths).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "platform/lzh/lh5_format.h"

namespace varnel::platform::lzh {

class Lh5BlockWriter {
 public:
  // Receives the coded bytes; returning false stops the coder.
  using Sink = std::function<bool(const std::uint8_t* data, std::size_t size)>;

  explicit Lh5BlockWriter(Sink sink);

  void AddLiteral(std::uint8_t c) { symbols_.push_back(c); }
  void AddMatch(std::size_t length, std::uint32_t distance) {
    symbols_.push_back(static_cast<std::uint32_t>(256 + length - kMinMatch) | (distance - 1) << 9);
  }
  // Symbols held for the next block; at most kBlockSymbols.
  std::size_t Pending() const { return symbols_.size(); }

  // Codes the held symbols as one block.
  void FlushBlock();
  // Pads the last byte and hands over what is left.
  void Finish();

  bool failed() const { return failed_; }
  std::uint64_t BytesOut() const { return bytes_out_; }

  // The code lengths of the last block (0: the symbol did not occur).
  const std::array<std::uint8_t, kNC>& SymbolLengths() const { return c_len_; }
  const std::array<std::uint8_t, kNP>& DistanceClassLengths() const { return p_len_; }

 private:
  void PutBits(int n, std::uint32_t value);
  void FlushOut();
  void PutTableLengths(std::span<const std::uint8_t> lengths, int count_bits, int special);

  Sink sink_;
  bool failed_ = false;
  std::uint64_t bytes_out_ = 0;
  // A literal or length symbol in the low 9 bits, distance - 1 above.
  std::vector<std::uint32_t> symbols_;
  std::array<std::uint8_t, kNC> c_len_{};
  std::array<std::uint8_t, kNP> p_len_{};
  // Bits are sent high bit first.
  std::uint64_t bit_buffer_ = 0;
  int bit_count_ = 0;
  std::vector<std::uint8_t> out_;
};

}  // namespace varnel::platform::lzh
