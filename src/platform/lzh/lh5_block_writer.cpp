/*
 * Packs -lh5- blocks. In symbols_, the low 9 bits of each symbol are the literal-or-length code,
 * and the rest is a distance for codes from 256 up. FlushBlock codes the block as the symbol
 * count, the temporary code, the literal lengths, the distance code, then every symbol. PutBits
 * packs bits high-first into out_, which goes to the sink in chunks; once the sink returns false,
 * failed_ stops further output. Finish writes any last block and pads the final byte.
 */
#include "platform/lzh/lh5_block_writer.h"

#include "platform/lzh/huffman.h"

namespace varnel::platform::lzh {
namespace {

constexpr int kNT = 16 + 3;  // lengths 0-16 of the first code, and three kinds of zero runs
// Bit widths of the table counts and lone symbols: 9 for literals, 4 for distances, 5 for the
// temporary table.
constexpr int kCBit = 9, kPBit = 4, kTBit = 5;

// Runs of zero lengths in the literal-and-length table: 1 or 2 zeros as
// symbol 0 each, 3 to 18 as symbol 1 and four bits, 19 as symbols 0 and 1,
// 20 and more as symbol 2 and nine bits. A length k is symbol k + 2.
template <typename Emit>
void WalkLiteralLengths(std::span<const std::uint8_t> c_len, int n, Emit emit) {
  int i = 0;
  while (i < n) {
    const int k = c_len[i++];
    if (k != 0) {
      emit(k + 2, 0, 0);
      continue;
    }
    int run = 1;
    while (i < n && c_len[i] == 0) {
      ++i;
      ++run;
    }
    if (run <= 2) {
      for (int r = 0; r < run; ++r) emit(0, 0, 0);
    } else if (run <= 18) {
      emit(1, 4, run - 3);
    } else if (run == 19) {
      emit(0, 0, 0);
      emit(1, 4, 15);
    } else {
      // For example, 25 zeros become symbol 2 with the nine-bit value 5.
      emit(2, kCBit, run - 20);
    }
  }
}

template <std::size_t N>
int LoneSymbol(const std::array<std::uint32_t, N>& freq) {
  for (std::size_t i = 0; i < N; ++i) {
    if (freq[i] != 0) return static_cast<int>(i);
  }
  return 0;
}

}  // namespace

Lh5BlockWriter::Lh5BlockWriter(Sink sink) : sink_(std::move(sink)) {
  symbols_.reserve(kBlockSymbols);
  out_.reserve(1u << 16);
}

void Lh5BlockWriter::PutBits(int n, std::uint32_t value) {
  // The new bits go below the held ones and whole bytes leave from the top, so at most 7 bits
  // stay. PutBits(3, 5) then PutBits(5, 1) emits 10100001, which is 0xA1; n = 0 writes nothing.
  bit_buffer_ = bit_buffer_ << n | (value & ((std::uint64_t{1} << n) - 1));
  bit_count_ += n;
  while (bit_count_ >= 8) {
    bit_count_ -= 8;
    out_.push_back(static_cast<std::uint8_t>(bit_buffer_ >> bit_count_));
  }
}

void Lh5BlockWriter::FlushOut() {
  if (out_.empty() || failed_) return;
  bytes_out_ += out_.size();
  if (!sink_(out_.data(), out_.size())) failed_ = true;
  out_.clear();
}

void Lh5BlockWriter::Finish() {
  if (!symbols_.empty()) FlushBlock();
  if (bit_count_ > 0) PutBits(8 - bit_count_ % 8, 0);
  FlushOut();
}

// Lengths of the temporary table (and of the distance table): three bits up
// to 6, longer ones as 7 plus a run of ones ended by a zero. After the entry
// `special`, two bits tell how many of the next three are 0.
void Lh5BlockWriter::PutTableLengths(std::span<const std::uint8_t> lengths, int count_bits,
                                     int special) {
  int n = static_cast<int>(lengths.size());
  while (n > 0 && lengths[n - 1] == 0) --n;
  PutBits(count_bits, static_cast<std::uint32_t>(n));
  int i = 0;
  while (i < n) {
    const int k = lengths[i++];
    if (k <= 6) {
      PutBits(3, static_cast<std::uint32_t>(k));
    } else {
      // This writes k - 3 bits: k - 4 ones and then a zero. For k = 7 that is 1110, whose first
      // three bits read as 7.
      PutBits(k - 3, ((1u << (k - 4)) - 1) << 1);
    }
    // Fires right after the first `special` entries; -1 never matches.
    if (i == special) {
      int zeros = 0;
      while (zeros < 3 && i < n && lengths[i] == 0) {
        ++i;
        ++zeros;
      }
      PutBits(2, static_cast<std::uint32_t>(zeros));
    }
  }
}

void Lh5BlockWriter::FlushBlock() {
  std::array<std::uint32_t, kNC> c_freq{};
  std::array<std::uint32_t, kNP> p_freq{};
  for (std::uint32_t s : symbols_) {
    const std::uint32_t c = s & 0x1FF;
    ++c_freq[c];
    if (c >= 256) ++p_freq[DistanceClass((s >> 9) + 1)];
  }
  std::array<std::uint16_t, kNC> c_code{};
  std::array<std::uint8_t, kNT> t_len{};
  std::array<std::uint16_t, kNT> t_code{};
  std::array<std::uint16_t, kNP> p_code{};

  PutBits(16, static_cast<std::uint32_t>(symbols_.size()));
  const int c_used = BuildCodeLengths(c_freq, kMaxCodeLength, c_len_);
  if (c_used >= 2) {
    BuildCodes(c_len_, c_code);
    int n = kNC;
    while (n > 0 && c_len_[n - 1] == 0) --n;
    std::array<std::uint32_t, kNT> t_freq{};
    // Counted first to build the temporary code; the emitting walk below must visit the same
    // lengths in the same order.
    WalkLiteralLengths(c_len_, n, [&](int t, int, int) { ++t_freq[t]; });
    const int t_used = BuildCodeLengths(t_freq, kMaxCodeLength, t_len);
    if (t_used >= 2) {
      BuildCodes(t_len, t_code);
      PutTableLengths(t_len, kTBit, 3);
    } else {
      PutBits(kTBit, 0);
      PutBits(kTBit, static_cast<std::uint32_t>(LoneSymbol(t_freq)));
    }
    PutBits(kCBit, static_cast<std::uint32_t>(n));
    WalkLiteralLengths(c_len_, n, [&](int t, int extra_bits, int extra) {
      PutBits(t_len[t], t_code[t]);
      if (extra_bits) PutBits(extra_bits, static_cast<std::uint32_t>(extra));
    });
  } else {
    // With fewer than two literals, each table gets a count of 0 plus its lone symbol. Every
    // length stays 0, so the symbols below take no bits.
    PutBits(kTBit, 0);
    PutBits(kTBit, 0);
    PutBits(kCBit, 0);
    PutBits(kCBit, static_cast<std::uint32_t>(LoneSymbol(c_freq)));
  }
  const int p_used = BuildCodeLengths(p_freq, kMaxCodeLength, p_len_);
  if (p_used >= 2) {
    BuildCodes(p_len_, p_code);
    PutTableLengths(p_len_, kPBit, -1);
  } else {
    PutBits(kPBit, 0);
    PutBits(kPBit, static_cast<std::uint32_t>(LoneSymbol(p_freq)));
  }

  for (std::uint32_t s : symbols_) {
    const std::uint32_t c = s & 0x1FF;
    PutBits(c_len_[c], c_code[c]);
    if (c >= 256) {
      const std::uint32_t d = s >> 9;
      const int j = DistanceClass(d + 1);
      PutBits(p_len_[j], p_code[j]);
      // The class code comes first; classes above 1 then carry d's low j - 1 bits, since PutBits
      // masks to that width.
      if (j > 1) PutBits(j - 1, d);
    }
    if (out_.size() >= (1u << 16)) FlushOut();
  }
  symbols_.clear();
  FlushOut();
}

}  // namespace varnel::platform::lzh
