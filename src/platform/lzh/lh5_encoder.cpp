#include "platform/lzh/lh5_encoder.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <vector>

#include "platform/lzh/huffman.h"

namespace varnel::platform::lzh {
namespace {

constexpr int kDicBits = 13;
constexpr std::uint32_t kDicSize = 1u << kDicBits;
constexpr std::uint32_t kDicMask = kDicSize - 1;
constexpr std::uint32_t kMaxDistance = kDicSize;
constexpr std::size_t kMinMatch = 3;
constexpr std::size_t kMaxMatch = 256;

// The alphabets: literals and lengths, distance classes, and the code that
// codes the literal-and-length code lengths.
constexpr int kNC = 256 + kMaxMatch - kMinMatch + 1;  // 510
constexpr int kNP = kDicBits + 1;                     // 14
constexpr int kNT = 16 + 3;                           // 19
constexpr int kCBit = 9, kPBit = 4, kTBit = 5;
constexpr int kMaxCodeLength = 16;

// Match search, after the lazy matching of deflate's middle levels.
constexpr int kHashBits = 15;
constexpr std::uint32_t kHashSize = 1u << kHashBits;
constexpr int kMaxChain = 128;
constexpr std::size_t kGoodLength = 8;  // a match this long quarters the search at the next byte
constexpr std::size_t kMaxLazy = 16;  // a match this long is taken without a look at the next byte
constexpr std::size_t kNiceLength = 128;  // a match this long ends the search
constexpr std::uint32_t kTooFar = 4096;   // a 3-byte match this far costs more than three literals

// Symbols per block: the block size field is 16 bits.
constexpr std::size_t kBlockSymbols = 0xFFFF;

constexpr std::size_t kBufferSize = 1u << 18;
// Absolute positions start here, so that an empty hash slot (0) is always
// beyond the window.
constexpr std::uint32_t kFirstPosition = kDicSize * 2;

}  // namespace

struct Lh5Encoder::Impl {
  explicit Impl(Sink s)
      : sink(std::move(s)), buf(kBufferSize + 8), head(kHashSize, 0), prev(kDicSize, 0) {
    symbols.reserve(kBlockSymbols);
    out.reserve(1u << 16);
  }

  Sink sink;
  bool failed = false;
  std::uint64_t bytes_out = 0;

  // Input window: buf[0] is at absolute position `base`.
  std::vector<std::uint8_t> buf;
  std::uint32_t base = kFirstPosition;
  std::size_t start = 0;  // next byte to code
  std::size_t end = 0;    // bytes held
  std::vector<std::uint32_t> head, prev;

  // Lazy matching carried across calls.
  std::size_t match_length = kMinMatch - 1;
  std::uint32_t match_distance = 0;
  bool match_available = false;

  // Symbols of the current block: a literal or length code in the low 9
  // bits, the distance minus one above.
  std::vector<std::uint32_t> symbols;

  // Bits are sent high bit first.
  std::uint64_t bit_buffer = 0;
  int bit_count = 0;
  std::vector<std::uint8_t> out;

  // --- input and matching ---

  std::uint32_t Hash(std::size_t i) const {
    std::uint32_t v = buf[i] | static_cast<std::uint32_t>(buf[i + 1]) << 8 |
                      static_cast<std::uint32_t>(buf[i + 2]) << 16;
    return (v * 2654435761u) >> (32 - kHashBits);
  }

  // Enters position i in its hash chain; returns the chain's previous head.
  std::uint32_t Insert(std::size_t i) {
    std::uint32_t h = Hash(i);
    std::uint32_t position = base + static_cast<std::uint32_t>(i);
    std::uint32_t previous = head[h];
    prev[position & kDicMask] = previous;
    head[h] = position;
    return previous;
  }

  std::size_t MatchLength(const std::uint8_t* a, const std::uint8_t* b, std::size_t limit) const {
    std::size_t n = 0;
    while (n + 8 <= limit) {
      std::uint64_t x, y;
      std::memcpy(&x, a + n, 8);
      std::memcpy(&y, b + n, 8);
      if (x != y) return n + static_cast<std::size_t>(std::countr_zero(x ^ y) / 8);
      n += 8;
    }
    while (n < limit && a[n] == b[n]) ++n;
    return n;
  }

  // The longest match for position i longer than `best`, from the chain
  // that starts at `candidate`.
  void LongestMatch(std::size_t i, std::uint32_t candidate, std::size_t& best,
                    std::uint32_t& best_distance) const {
    const std::size_t limit = std::min(kMaxMatch, end - i);
    if (limit < kMinMatch) return;
    if (best >= limit) return;
    const std::uint8_t* scan = &buf[i];
    const std::uint32_t position = base + static_cast<std::uint32_t>(i);
    const std::size_t nice = std::min(kNiceLength, limit);
    int chain = best >= kGoodLength ? kMaxChain / 4 : kMaxChain;
    while (true) {
      const std::uint32_t distance = position - candidate;
      if (distance == 0 || distance > kMaxDistance) break;
      const std::uint8_t* match = &buf[candidate - base];
      if (match[best] == scan[best] && match[0] == scan[0] && match[1] == scan[1]) {
        std::size_t length = MatchLength(scan, match, limit);
        if (length > best) {
          best = length;
          best_distance = distance;
          if (length >= nice) break;
        }
      }
      if (--chain == 0) break;
      const std::uint32_t next = prev[candidate & kDicMask];
      if (next >= candidate) break;  // the slot was reused by a newer position
      candidate = next;
    }
  }

  void Slide() {
    const std::size_t keep_from = start > kDicSize ? start - kDicSize : 0;
    if (keep_from == 0) return;
    std::memmove(buf.data(), buf.data() + keep_from, end - keep_from);
    base += static_cast<std::uint32_t>(keep_from);
    start -= keep_from;
    end -= keep_from;
  }

  // Codes positions while a full match can be seen ahead of them (all of
  // them when `final`).
  void Compress(bool final) {
    while (!failed) {
      const std::size_t available = end - start;
      if (available == 0 || (!final && available <= kMaxMatch)) break;
      std::uint32_t chain = 0;
      if (available >= kMinMatch) chain = Insert(start);

      const std::size_t prev_length = match_length;
      const std::uint32_t prev_distance = match_distance;
      match_length = kMinMatch - 1;
      if (chain != 0 && prev_length < kMaxLazy) {
        match_length = prev_length;
        std::uint32_t distance = 0;
        LongestMatch(start, chain, match_length, distance);
        if (distance == 0 || (match_length == kMinMatch && distance > kTooFar)) {
          match_length = kMinMatch - 1;
        } else {
          match_distance = distance;
        }
      }

      if (prev_length >= kMinMatch && match_length <= prev_length) {
        // The match found at the previous byte wins: code it, and enter the
        // positions it covers.
        PutMatch(prev_length, prev_distance);
        const std::size_t last = start - 1 + prev_length;
        for (std::size_t i = start + 1; i < last; ++i) {
          if (i + kMinMatch <= end) Insert(i);
        }
        start = last;
        match_available = false;
        match_length = kMinMatch - 1;
      } else if (match_available) {
        PutLiteral(buf[start - 1]);
        ++start;
      } else {
        match_available = true;
        ++start;
      }
    }
    if (final && match_available) {
      PutLiteral(buf[start - 1]);
      match_available = false;
    }
  }

  bool Write(const std::uint8_t* data, std::size_t size) {
    while (size > 0 && !failed) {
      if (end == kBufferSize) Slide();
      const std::size_t n = std::min(size, kBufferSize - end);
      std::memcpy(buf.data() + end, data, n);
      end += n;
      data += n;
      size -= n;
      Compress(false);
    }
    return !failed;
  }

  bool Finish() {
    if (failed) return false;
    Compress(true);
    if (!symbols.empty()) FlushBlock();
    if (bit_count > 0) PutBits(8 - bit_count % 8, 0);
    FlushOut();
    return !failed;
  }

  // --- symbols and blocks ---

  void PutLiteral(std::uint8_t c) {
    symbols.push_back(c);
    if (symbols.size() == kBlockSymbols) FlushBlock();
  }

  void PutMatch(std::size_t length, std::uint32_t distance) {
    symbols.push_back(static_cast<std::uint32_t>(256 + length - kMinMatch) | (distance - 1) << 9);
    if (symbols.size() == kBlockSymbols) FlushBlock();
  }

  static int DistanceClass(std::uint32_t d) { return d == 0 ? 0 : std::bit_width(d); }

  void PutBits(int n, std::uint32_t value) {
    bit_buffer = bit_buffer << n | (value & ((std::uint64_t{1} << n) - 1));
    bit_count += n;
    while (bit_count >= 8) {
      bit_count -= 8;
      out.push_back(static_cast<std::uint8_t>(bit_buffer >> bit_count));
    }
  }

  void FlushOut() {
    if (out.empty() || failed) return;
    bytes_out += out.size();
    if (!sink(out.data(), out.size())) failed = true;
    out.clear();
  }

  // Lengths of the temporary table (and of the distance table): three bits
  // up to 6, longer ones as 7 plus a run of ones ended by a zero. After the
  // entry `special`, two bits tell how many of the next three are 0.
  void PutTableLengths(std::span<const std::uint8_t> lengths, int count_bits, int special) {
    int n = static_cast<int>(lengths.size());
    while (n > 0 && lengths[n - 1] == 0) --n;
    PutBits(count_bits, static_cast<std::uint32_t>(n));
    int i = 0;
    while (i < n) {
      const int k = lengths[i++];
      if (k <= 6) {
        PutBits(3, static_cast<std::uint32_t>(k));
      } else {
        PutBits(k - 3, ((1u << (k - 4)) - 1) << 1);
      }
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

  // Runs of zero lengths in the literal-and-length table: 1 or 2 zeros as
  // symbol 0 each, 3 to 18 as symbol 1 and four bits, 19 as symbols 0 and 1,
  // 20 and more as symbol 2 and nine bits. A length k is symbol k + 2.
  template <typename Emit>
  static void WalkLiteralLengths(std::span<const std::uint8_t> c_len, int n, Emit emit) {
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
        emit(2, kCBit, run - 20);
      }
    }
  }

  void FlushBlock() {
    std::array<std::uint32_t, kNC> c_freq{};
    std::array<std::uint32_t, kNP> p_freq{};
    for (std::uint32_t s : symbols) {
      const std::uint32_t c = s & 0x1FF;
      ++c_freq[c];
      if (c >= 256) ++p_freq[DistanceClass(s >> 9)];
    }
    std::array<std::uint8_t, kNC> c_len{};
    std::array<std::uint16_t, kNC> c_code{};
    std::array<std::uint8_t, kNT> t_len{};
    std::array<std::uint16_t, kNT> t_code{};
    std::array<std::uint8_t, kNP> p_len{};
    std::array<std::uint16_t, kNP> p_code{};

    PutBits(16, static_cast<std::uint32_t>(symbols.size()));
    const int c_used = BuildCodeLengths(c_freq, kMaxCodeLength, c_len);
    if (c_used >= 2) {
      BuildCodes(c_len, c_code);
      int n = kNC;
      while (n > 0 && c_len[n - 1] == 0) --n;
      std::array<std::uint32_t, kNT> t_freq{};
      WalkLiteralLengths(c_len, n, [&](int t, int, int) { ++t_freq[t]; });
      const int t_used = BuildCodeLengths(t_freq, kMaxCodeLength, t_len);
      if (t_used >= 2) {
        BuildCodes(t_len, t_code);
        PutTableLengths(t_len, kTBit, 3);
      } else {
        PutBits(kTBit, 0);
        PutBits(kTBit, static_cast<std::uint32_t>(LoneSymbol(t_freq)));
      }
      PutBits(kCBit, static_cast<std::uint32_t>(n));
      WalkLiteralLengths(c_len, n, [&](int t, int extra_bits, int extra) {
        PutBits(t_len[t], t_code[t]);
        if (extra_bits) PutBits(extra_bits, static_cast<std::uint32_t>(extra));
      });
    } else {
      PutBits(kTBit, 0);
      PutBits(kTBit, 0);
      PutBits(kCBit, 0);
      PutBits(kCBit, static_cast<std::uint32_t>(LoneSymbol(c_freq)));
    }
    const int p_used = BuildCodeLengths(p_freq, kMaxCodeLength, p_len);
    if (p_used >= 2) {
      BuildCodes(p_len, p_code);
      PutTableLengths(p_len, kPBit, -1);
    } else {
      PutBits(kPBit, 0);
      PutBits(kPBit, static_cast<std::uint32_t>(LoneSymbol(p_freq)));
    }

    for (std::uint32_t s : symbols) {
      const std::uint32_t c = s & 0x1FF;
      PutBits(c_len[c], c_code[c]);
      if (c >= 256) {
        const std::uint32_t d = s >> 9;
        const int j = DistanceClass(d);
        PutBits(p_len[j], p_code[j]);
        if (j > 1) PutBits(j - 1, d);
      }
      if (out.size() >= (1u << 16)) FlushOut();
    }
    symbols.clear();
    FlushOut();
  }

  template <std::size_t N>
  static int LoneSymbol(const std::array<std::uint32_t, N>& freq) {
    for (std::size_t i = 0; i < N; ++i) {
      if (freq[i] != 0) return static_cast<int>(i);
    }
    return 0;
  }
};

Lh5Encoder::Lh5Encoder(Sink sink) : impl_(std::make_unique<Impl>(std::move(sink))) {}

Lh5Encoder::~Lh5Encoder() = default;

bool Lh5Encoder::Write(const std::uint8_t* data, std::size_t size) {
  return impl_->Write(data, size);
}

bool Lh5Encoder::Finish() { return impl_->Finish(); }

std::uint64_t Lh5Encoder::BytesOut() const { return impl_->bytes_out; }

}  // namespace varnel::platform::lzh
