// varnel: the operator command of the common module, one verb per operation.
#include "varnel/command_line.h"

#include <cstdio>
#include <cstdlib>
#include <exception>

#include "platform/db/connect_wait.h"
#include "platform/text/translation.h"

int main(int argc, char** argv) {
  try {
    const int status = varnel::cli::Main(argc, argv);
    if (varnel::platform::db::ConnectAbandoned()) {
      // A driver's connect still runs on a thread of its own: end without
      // unwinding the libraries under it.
      std::fflush(nullptr);
      std::_Exit(status);
    }
    return status;
  } catch (const std::exception& e) {
    // Before or after a verb ran (the program folder, the output).
    std::fprintf(stderr, "varnel: %s\n", e.what());
  } catch (...) {
    std::fprintf(stderr, "varnel: %s\n", varnel::platform::Tr("stopped by an unknown error"));
  }
  return 1;
}
