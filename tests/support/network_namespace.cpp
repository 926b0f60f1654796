/*
 * Creates a uniquely named network namespace with `ip netns add`, runs `ip -n` commands against
 * it, runs code on a thread that has entered it, and deletes it on destruction.
 */
#include "support/network_namespace.h"

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <thread>

#include "support/child_process.h"

namespace varnel::testing {

NetworkNamespace::NetworkNamespace() {
  // The process id plus a process-wide counter keep names distinct across objects and across test
  // processes running at once.
  static std::atomic<int> counter{0};
  name_ = "varnel-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
  CommandOutput({"ip", "netns", "add", name_});
}

NetworkNamespace::~NetworkNamespace() {
  // Failures are swallowed, because a destructor must not throw.
  try {
    CommandOutput({"ip", "netns", "delete", name_});
  } catch (const std::exception&) {
  }
}

std::string NetworkNamespace::Ip(const std::vector<std::string>& args) const {
  std::vector<std::string> command = {"ip", "-n", name_};
  command.insert(command.end(), args.begin(), args.end());
  return CommandOutput(command);
}

void NetworkNamespace::RunInside(const std::function<void()>& body) const {
  std::string error;
  std::thread inside([&] {
    const std::string path = "/run/netns/" + name_;
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    // setns moves only the calling thread, which is why a new thread enters and the caller's
    // thread keeps its own namespace.
    if (fd < 0 || ::setns(fd, CLONE_NEWNET) != 0) {
      error = "cannot enter " + path + ": " + std::strerror(errno);
      if (fd >= 0) ::close(fd);
      return;
    }
    ::close(fd);
    body();
  });
  inside.join();
  // `error` is read only after join, and when it is set `body` never ran.
  if (!error.empty()) throw std::runtime_error(error);
}

}  // namespace varnel::testing
