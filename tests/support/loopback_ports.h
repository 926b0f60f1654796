// Loopback ports for the failures a client meets: a port where nothing
// listens (refused at once), and a listener that accepts and never answers.
#pragma once

namespace varnel::testing {

// A loopback TCP port on which nothing listens, for the life of the process.
int ClosedLoopbackPort();

// A loopback listener that accepts connections and never answers, for as
// long as the object lives.
class SilentListener {
 public:
  SilentListener();
  ~SilentListener();
  SilentListener(const SilentListener&) = delete;
  SilentListener& operator=(const SilentListener&) = delete;
  int port() const { return port_; }

 private:
  int fd_ = -1;
  int port_ = 0;
};

}  // namespace varnel::testing
