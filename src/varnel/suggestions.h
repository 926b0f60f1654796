// Suggestions for a misspelt verb or option: the known words closest to
// what was typed.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace varnel::cli {

// The edit distance of two words: insertions, deletions, substitutions and
// swaps of two neighbouring characters, each counting one.
std::size_t EditDistance(std::string_view a, std::string_view b);

// The candidates closest to `word`, in their order, when close enough to be
// a slip of the keyboard (a third of the word's length, at least one edit);
// else those that begin with `word` (three characters or more). Empty when
// nothing is close.
std::vector<std::string> Suggestions(std::string_view word,
                                     const std::vector<std::string>& candidates);

}  // namespace varnel::cli
