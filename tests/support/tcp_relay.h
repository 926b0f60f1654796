// A loopback relay in front of a server: it forwards bytes both ways and can
// hold back a client's request, so that a test sees the client stopped just
// before the server got it (as when the client dies at that moment).
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <thread>

namespace varnel::testing {

class TcpRelay {
 public:
  // Listens on 127.0.0.1 (a free port) and forwards to 127.0.0.1:`target_port`.
  explicit TcpRelay(int target_port);
  ~TcpRelay();
  TcpRelay(const TcpRelay&) = delete;
  TcpRelay& operator=(const TcpRelay&) = delete;

  int port() const { return port_; }
  // "127.0.0.1,port": the address form of a connection string.
  std::string address() const;

  // The next client bytes that contain `pattern` are not sent on, nor
  // anything after them on that connection; when that client goes, the
  // relay closes its server connection without them. Once only.
  void HoldWhenSent(std::string pattern);
  // True once a connection is held.
  bool Holding() const { return holding_; }

 private:
  void Run();

  int listener_ = -1;
  int port_ = 0;
  int target_port_ = 0;
  int wake_[2] = {-1, -1};
  std::mutex mutex_;
  std::string pattern_;
  std::atomic<bool> holding_{false};
  std::thread thread_;
};

// Text as a TDS client sends it in a request: UTF-16LE.
std::string Utf16Le(const std::string& ascii);

}  // namespace varnel::testing
