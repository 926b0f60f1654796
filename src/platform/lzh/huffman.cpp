#include "platform/lzh/huffman.h"

#include <algorithm>
#include <vector>

namespace varnel::platform::lzh {
namespace {

// Unlimited Huffman lengths of the used symbols (sorted by frequency,
// ascending), by the two-queue method.
std::vector<int> HuffmanDepths(const std::vector<std::uint64_t>& weights) {
  const std::size_t n = weights.size();
  std::vector<std::uint64_t> weight(2 * n - 1);
  std::vector<std::size_t> parent(2 * n - 1, 0);
  std::copy(weights.begin(), weights.end(), weight.begin());
  std::size_t leaf = 0, inner = n, next = n;
  auto take = [&]() {
    if (leaf < n && (inner >= next || weight[leaf] <= weight[inner])) return leaf++;
    return inner++;
  };
  for (; next < 2 * n - 1; ++next) {
    std::size_t a = take(), b = take();
    weight[next] = weight[a] + weight[b];
    parent[a] = parent[b] = next;
  }
  std::vector<int> depth(2 * n - 1, 0);
  for (std::size_t i = 2 * n - 1; i-- > 0;) {
    if (i != 2 * n - 2) depth[i] = depth[parent[i]] + 1;
  }
  return {depth.begin(), depth.begin() + static_cast<std::ptrdiff_t>(n)};
}

}  // namespace

int BuildCodeLengths(std::span<const std::uint32_t> freq, int max_length,
                     std::span<std::uint8_t> lengths) {
  std::fill(lengths.begin(), lengths.end(), 0);
  std::vector<std::size_t> used;
  for (std::size_t i = 0; i < freq.size(); ++i) {
    if (freq[i] != 0) used.push_back(i);
  }
  if (used.size() < 2) return static_cast<int>(used.size());
  std::stable_sort(used.begin(), used.end(),
                   [&](std::size_t a, std::size_t b) { return freq[a] < freq[b]; });
  std::vector<std::uint64_t> weights;
  for (std::size_t s : used) weights.push_back(freq[s]);
  std::vector<int> len = HuffmanDepths(weights);

  // Too deep: cut to the limit, then restore the Kraft sum to exactly one
  // (readers accept complete codes only). Sums count units of 2^-max_length.
  if (*std::max_element(len.begin(), len.end()) > max_length) {
    const std::uint64_t full = std::uint64_t{1} << max_length;
    std::uint64_t sum = 0;
    for (int& l : len) {
      l = std::min(l, max_length);
      sum += full >> l;
    }
    // Lengthen the rarest of the longest codes that can still grow.
    while (sum > full) {
      std::size_t pick = len.size();
      for (std::size_t i = 0; i < len.size(); ++i) {
        if (len[i] < max_length && (pick == len.size() || len[i] > len[pick])) pick = i;
      }
      sum -= full >> (len[pick] + 1);
      ++len[pick];
    }
    // Shorten the most frequent of the longest codes while room is left.
    while (sum < full) {
      std::size_t pick = len.size();
      for (std::size_t i = len.size(); i-- > 0;) {
        if (len[i] > 1 && (full >> len[i]) <= full - sum &&
            (pick == len.size() || len[i] > len[pick])) {
          pick = i;
        }
      }
      sum += full >> len[pick];
      --len[pick];
    }
  }
  for (std::size_t i = 0; i < used.size(); ++i)
    lengths[used[i]] = static_cast<std::uint8_t>(len[i]);
  return static_cast<int>(used.size());
}

void BuildCodes(std::span<const std::uint8_t> lengths, std::span<std::uint16_t> codes) {
  unsigned count[18] = {};
  for (std::uint8_t l : lengths) ++count[l];
  count[0] = 0;
  unsigned next[18] = {};
  unsigned code = 0;
  for (int bits = 1; bits <= 16; ++bits) {
    code = (code + count[bits - 1]) << 1;
    next[bits] = code;
  }
  for (std::size_t i = 0; i < lengths.size(); ++i) {
    codes[i] = lengths[i] ? static_cast<std::uint16_t>(next[lengths[i]]++) : 0;
  }
}

}  // namespace varnel::platform::lzh
