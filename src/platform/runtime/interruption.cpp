#include "platform/runtime/interruption.h"

#include <signal.h>

#include <atomic>

namespace varnel::platform {
namespace {

// Lock-free, so setting it is async-signal-safe.
std::atomic<int> requested{0};
static_assert(std::atomic<int>::is_always_lock_free);

extern "C" void RecordStop(int signal) {
  int none = 0;
  // The first signal is the one reported.
  requested.compare_exchange_strong(none, signal);
}

}  // namespace

void CatchInterruptions() {
  struct sigaction action {};
  action.sa_handler = RecordStop;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: a blocked wait returns and looks
  ::sigaction(SIGINT, &action, nullptr);
  ::sigaction(SIGTERM, &action, nullptr);
}

int Interruption() { return requested.load(); }

const char* InterruptionName(int signal) {
  switch (signal) {
    case SIGINT:
      return "Ctrl-C (SIGINT)";
    case SIGTERM:
      return "SIGTERM";
    default:
      return "a signal";
  }
}

}  // namespace varnel::platform
