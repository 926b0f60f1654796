// Checks of the verbs' arguments that say in words what is wrong with a
// value ("ID: must be a whole number of at least 1, not '0'").
#pragma once

#include <CLI/CLI.hpp>
#include <cstdint>
#include <string>
#include <vector>

namespace varnel::cli {

// A whole number in decimal digits from `least` to `most`.
CLI::Validator WholeNumber(std::int64_t least, std::int64_t most);

// One of `values`, spelled as they are.
CLI::Validator OneOf(std::vector<std::string> values);

}  // namespace varnel::cli
