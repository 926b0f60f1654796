/*
 * Ranks candidate words by an edit distance that also counts a swap of two neighbouring characters
 * as one edit, computed with three rolling rows of the usual table. Suggestions keeps the
 * candidates tied at the smallest distance under a bound of a third of the typed word's length.
 * When none qualifies, it falls back to candidates that start with the word.
 */
#include "varnel/suggestions.h"

#include <algorithm>

namespace varnel::cli {

std::size_t EditDistance(std::string_view a, std::string_view b) {
  // Three rows of the table: two back for the swaps.
  std::vector<std::size_t> before(b.size() + 1), last(b.size() + 1), row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) last[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t substitution = last[j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1);
      row[j] = std::min({last[j] + 1, row[j - 1] + 1, substitution});
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
        // The swap case reads the row two back: for "teh" against "the", the cell for "te"/"th" is
        // 1, so the full words cost 1 and not 2.
        row[j] = std::min(row[j], before[j - 2] + 1);
      }
    }
    std::swap(before, last);
    // After both swaps `last` holds the row just filled, and `row` holds the oldest one, which the
    // next pass overwrites from index 0 up.
    std::swap(last, row);
  }
  // With an empty `a` no pass runs, so the result is the initial row's last entry, b.size().
  return last[b.size()];
}

std::vector<std::string> Suggestions(std::string_view word,
                                     const std::vector<std::string>& candidates) {
  // A six-character word such as "anount" allows 2 edits; words of up to five characters allow 1.
  const std::size_t allowed = std::max<std::size_t>(1, word.size() / 3);
  std::size_t best = allowed + 1;
  std::vector<std::string> closest;
  for (const std::string& candidate : candidates) {
    const std::size_t distance = EditDistance(word, candidate);
    if (distance > best) continue;
    // A smaller distance empties the list; equal distances append, so ties keep the candidates'
    // order.
    if (distance < best) closest.clear();
    best = distance;
    closest.push_back(candidate);
  }
  // The prefix fallback runs only when no candidate was close and the word has at least three
  // characters.
  if (!closest.empty() || word.size() < 3) return closest;
  for (const std::string& candidate : candidates) {
    if (candidate.starts_with(word)) closest.push_back(candidate);
  }
  return closest;
}

}  // namespace varnel::cli
