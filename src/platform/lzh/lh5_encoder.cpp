#include "platform/lzh/lh5_encoder.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <vector>

#include "platform/lzh/lh5_block_writer.h"
#include "platform/lzh/lh5_format.h"

namespace varnel::platform::lzh {
namespace {

// Match search: hash chains of 3-byte strings, walked to the end of the
// window or to kMaxChain entries, whichever comes first. The chain slots
// cover two windows, so a slot is never reused while its entry is in reach.
constexpr int kHashBits = 15;
constexpr std::uint32_t kHashSize = 1u << kHashBits;
constexpr std::uint32_t kChainMask = 2 * kDicSize - 1;
constexpr int kMaxChain = 128;
// Parsing is lazy and looks one byte ahead of every match (a longer or
// cheaper one may start there), and a second byte ahead of matches shorter
// than this.
constexpr std::size_t kSecondLookBelow = 32;

constexpr std::size_t kBufferSize = 1u << 18;
// Absolute positions start here, so that an empty hash slot (0) is always
// beyond the window.
constexpr std::uint32_t kFirstPosition = kDicSize * 2;

struct Match {
  std::size_t length = 0;  // 0: none
  std::uint32_t distance = 0;
};

// What a symbol costs in bits under the codes of the block before; the
// parser weighs its choices with these.
class Costs {
 public:
  // Before the first block: plain guesses.
  Costs() {
    for (int c = 0; c < 256; ++c) symbol_[c] = 8;
    for (int c = 256; c < kNC; ++c) symbol_[c] = 5 + std::bit_width(static_cast<unsigned>(c - 256));
    for (int j = 0; j < kNP; ++j) distance_[j] = 3 + Extra(j);
  }

  // A symbol the last block did not use is taken to be dear.
  void Learn(const std::array<std::uint8_t, kNC>& c_len,
             const std::array<std::uint8_t, kNP>& p_len) {
    for (int c = 0; c < kNC; ++c) symbol_[c] = c_len[c] ? c_len[c] : kMaxCodeLength;
    for (int j = 0; j < kNP; ++j) distance_[j] = (p_len[j] ? p_len[j] : kMaxCodeLength) + Extra(j);
  }

  int OfLiteral(std::uint8_t c) const { return symbol_[c]; }
  int OfMatch(const Match& m) const {
    return symbol_[256 + m.length - kMinMatch] + distance_[DistanceClass(m.distance)];
  }

 private:
  static int Extra(int j) { return j > 1 ? j - 1 : 0; }

  std::array<int, kNC> symbol_{};
  std::array<int, kNP> distance_{};
};

}  // namespace

struct Lh5Encoder::Impl {
  explicit Impl(Sink sink)
      : writer(std::move(sink)),
        buf(kBufferSize + 8),
        head(kHashSize, 0),
        prev(kChainMask + 1, 0) {}

  Lh5BlockWriter writer;
  Costs costs;

  // Input window: buf[0] is at absolute position `base`.
  std::vector<std::uint8_t> buf;
  std::uint32_t base = kFirstPosition;
  std::size_t start = 0;  // next byte to code
  std::size_t end = 0;    // bytes held
  std::vector<std::uint32_t> head, prev;

  // --- match search ---

  std::uint32_t Hash(std::size_t i) const {
    std::uint32_t v = buf[i] | static_cast<std::uint32_t>(buf[i + 1]) << 8 |
                      static_cast<std::uint32_t>(buf[i + 2]) << 16;
    return (v * 2654435761u) >> (32 - kHashBits);
  }

  // Enters position i in its hash chain; returns the entry before it. A
  // position searched again (the first of the next call) is entered once.
  std::uint32_t Insert(std::size_t i) {
    const std::uint32_t h = Hash(i);
    const std::uint32_t position = base + static_cast<std::uint32_t>(i);
    const std::uint32_t previous = head[h];
    if (previous == position) return prev[position & kChainMask];
    prev[position & kChainMask] = previous;
    head[h] = position;
    return previous;
  }

  static std::size_t MatchLength(const std::uint8_t* a, const std::uint8_t* b, std::size_t limit) {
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

  // Enters position i and returns its longest match, the nearest of equal
  // ones; none unless it is longer than `longer_than`.
  Match Longest(std::size_t i, std::size_t longer_than = kMinMatch - 1) {
    const std::size_t limit = std::min(kMaxMatch, end - i);
    if (limit < kMinMatch) return {};
    std::uint32_t candidate = Insert(i);
    Match best{std::max(longer_than, kMinMatch - 1), 0};
    if (best.length >= limit) return {};
    const std::uint8_t* scan = &buf[i];
    const std::uint32_t position = base + static_cast<std::uint32_t>(i);
    for (int chain = kMaxChain; candidate != 0 && chain > 0; --chain) {
      const std::uint32_t distance = position - candidate;
      if (distance > kDicSize) break;
      const std::uint8_t* match = &buf[candidate - base];
      if (match[best.length] == scan[best.length] && match[0] == scan[0] && match[1] == scan[1]) {
        const std::size_t length = MatchLength(scan, match, limit);
        if (length > best.length) {
          best = {length, distance};
          if (length == limit) break;
        }
      }
      const std::uint32_t next = prev[candidate & kChainMask];
      if (next >= candidate) break;  // the slot holds a newer position
      candidate = next;
    }
    return best.distance ? best : Match{};
  }

  // --- parsing ---

  // Bits a match saves against coding its bytes as literals; 0 for none.
  int Savings(const Match& m, std::size_t at) const {
    if (m.length == 0) return 0;
    int literals = 0;
    for (std::size_t k = 0; k < m.length; ++k) literals += costs.OfLiteral(buf[at + k]);
    return literals - costs.OfMatch(m);
  }

  void Literal(std::size_t i) {
    writer.AddLiteral(buf[i]);
    if (writer.Pending() == kBlockSymbols) EndBlock();
  }

  // Codes the match at i and enters the positions it covers from `entered` on.
  void TakeMatch(std::size_t i, const Match& m, std::size_t entered) {
    writer.AddMatch(m.length, m.distance);
    if (writer.Pending() == kBlockSymbols) EndBlock();
    for (std::size_t k = entered; k < i + m.length; ++k) {
      if (k + kMinMatch <= end) Insert(k);
    }
  }

  void EndBlock() {
    writer.FlushBlock();
    costs.Learn(writer.SymbolLengths(), writer.DistanceClassLengths());
  }

  // Codes the positions before `stop`. A match is weighed by the bits it
  // saves; one that saves more starting one or two bytes later wins over it.
  // Only a match at least as long can: ahead, shorter ones are not searched.
  void Parse(std::size_t stop) {
    std::size_t i = start;
    Match current;
    int saves = 0;
    auto search = [&] {
      current = i < stop ? Longest(i) : Match{};
      saves = Savings(current, i);
    };
    search();
    while (i < stop && !writer.failed()) {
      if (saves <= 0) {
        Literal(i++);
        search();
        continue;
      }
      std::size_t entered = i + 1;
      if (current.length < kMaxMatch && i + 1 < stop) {
        const Match next = Longest(i + 1, current.length - 1);
        const int next_saves = Savings(next, i + 1);
        entered = i + 2;
        if (next_saves > saves) {
          Literal(i++);
          current = next;
          saves = next_saves;
          continue;
        }
        if (current.length < kSecondLookBelow && i + 2 < stop) {
          const Match after = Longest(i + 2, current.length - 2);
          const int after_saves = Savings(after, i + 2);
          entered = i + 3;
          if (after_saves > saves) {
            Literal(i++);
            Literal(i++);
            current = after;
            saves = after_saves;
            continue;
          }
        }
      }
      TakeMatch(i, current, entered);
      i += current.length;
      search();
    }
    start = i;
  }

  void Slide() {
    const std::size_t keep_from = start > kDicSize ? start - kDicSize : 0;
    if (keep_from == 0) return;
    std::memmove(buf.data(), buf.data() + keep_from, end - keep_from);
    base += static_cast<std::uint32_t>(keep_from);
    start -= keep_from;
    end -= keep_from;
  }

  bool Write(const std::uint8_t* data, std::size_t size) {
    while (size > 0 && !writer.failed()) {
      if (end == kBufferSize) Slide();
      const std::size_t n = std::min(size, kBufferSize - end);
      std::memcpy(buf.data() + end, data, n);
      end += n;
      data += n;
      size -= n;
      // Positions are coded once a whole longest match can be seen past them.
      if (end - start > kMaxMatch + 2) Parse(end - kMaxMatch - 2);
    }
    return !writer.failed();
  }

  bool Finish() {
    if (writer.failed()) return false;
    Parse(end);
    writer.Finish();
    return !writer.failed();
  }
};

Lh5Encoder::Lh5Encoder(Sink sink) : impl_(std::make_unique<Impl>(std::move(sink))) {}

Lh5Encoder::~Lh5Encoder() = default;

bool Lh5Encoder::Write(const std::uint8_t* data, std::size_t size) {
  return impl_->Write(data, size);
}

bool Lh5Encoder::Finish() { return impl_->Finish(); }

std::uint64_t Lh5Encoder::BytesOut() const { return impl_->writer.BytesOut(); }

}  // namespace varnel::platform::lzh
