// The command line of varnel: the verbs, --help, --version and the exit
// status (0 success, 1 failure, 2 usage).
#pragma once

namespace varnel::cli {

int Main(int argc, char** argv);

}  // namespace varnel::cli
