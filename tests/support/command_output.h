// What a program prints, for tests that compare with the system's own tools
// (ip, ps, ...).
#pragma once

#include <string>
#include <vector>

namespace varnel::testing {

// Runs the program (found on PATH) to its end; its standard output.
std::string CommandOutput(const std::vector<std::string>& argv);

}  // namespace varnel::testing
