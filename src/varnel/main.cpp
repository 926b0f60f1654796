// varnel: the operator command of the common module, one verb per operation.
#include "varnel/command_line.h"

#include <cstdio>
#include <exception>

#include "platform/text/translation.h"

int main(int argc, char** argv) {
  try {
    return varnel::cli::Main(argc, argv);
  } catch (const std::exception& e) {
    // Before or after a verb ran (the program folder, the output).
    std::fprintf(stderr, "varnel: %s\n", e.what());
  } catch (...) {
    std::fprintf(stderr, "varnel: %s\n", varnel::platform::Tr("stopped by an unknown error"));
  }
  return 1;
}
