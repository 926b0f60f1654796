// A command line the parser would not take, said in words: what is wrong,
// and the words meant when one was misspelt.
#pragma once

#include <CLI/CLI.hpp>
#include <string>
#include <vector>

namespace varnel::cli {

struct UsageProblem {
  std::string cause;                     // "missing AMOUNT (the amount in yen)"
  std::vector<std::string> suggestions;  // for a misspelt option
};

// `command` is the verb the parser had reached (or the command itself).
UsageProblem DescribeParseError(const CLI::ParseError& error, const CLI::App& command);

// The options `command` takes, as they are typed ("--days", "-y"), with
// those every verb takes.
std::vector<std::string> OptionNames(const CLI::App& command);

}  // namespace varnel::cli
