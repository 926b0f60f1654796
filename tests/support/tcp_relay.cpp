/*
 * Forwards TCP connections from a loopback listener to a loopback target port on one background
 * thread, and can stop one client's bytes once they contain a set pattern. The constructor sets up
 * the listener and a wake pipe before it starts Run, so the thread never sees half-made state.
 * HoldWhenSent passes the pattern to that thread under the mutex, and holding_ reports a match
 * back without the lock. The destructor writes to the wake pipe and joins the thread, which closes
 * every connection as it leaves.
 */
#include "support/tcp_relay.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>
#include <vector>

namespace varnel::testing {
namespace {

sockaddr_in Loopback(int port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  return address;
}

// Loops because send may take only part of the data. MSG_NOSIGNAL turns a peer that has gone into
// an error instead of SIGPIPE, and any error or zero-byte send returns false.
bool SendAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
    if (n <= 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

struct Pair {
  int client = -1;
  int server = -1;
  bool held = false;
  std::string tail;  // the client's last bytes, for a pattern cut in two
};

}  // namespace

// Puts a zero byte after each byte, so "AB" becomes 'A',0,'B',0; this matches UTF-16LE only for
// ASCII text.
std::string Utf16Le(const std::string& ascii) {
  std::string out;
  for (char c : ascii) {
    out.push_back(c);
    out.push_back('\0');
  }
  return out;
}

TcpRelay::TcpRelay(int target_port) : target_port_(target_port) {
  listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // Port 0 lets the system pick a free port, which getsockname then reads back into address.
  sockaddr_in address = Loopback(0);
  socklen_t length = sizeof address;
  if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
      ::listen(listener_, 8) != 0 ||
      ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
      ::pipe2(wake_, O_CLOEXEC) != 0) {
    throw std::runtime_error("relay: cannot listen on loopback");
  }
  port_ = ntohs(address.sin_port);
  thread_ = std::thread([this] { Run(); });
}

TcpRelay::~TcpRelay() {
  char c = 0;
  (void)!::write(wake_[1], &c, 1);
  thread_.join();
  ::close(listener_);
  ::close(wake_[0]);
  ::close(wake_[1]);
}

std::string TcpRelay::address() const { return "127.0.0.1," + std::to_string(port_); }

void TcpRelay::HoldWhenSent(std::string pattern) {
  std::lock_guard<std::mutex> lock(mutex_);
  pattern_ = std::move(pattern);
}

void TcpRelay::Run() {
  std::vector<Pair> pairs;
  auto close_pair = [](Pair& p) {
    ::close(p.client);
    ::close(p.server);
    p.client = p.server = -1;
  };
  for (;;) {
    // Slots 0 and 1 are the wake pipe and the listener. Pair i then has its client at 2+2i and its
    // server at 3+2i, so with two pairs the second uses slots 4 and 5.
    std::vector<pollfd> fds = {{wake_[0], POLLIN, 0}, {listener_, POLLIN, 0}};
    for (const Pair& p : pairs) {
      // A held connection's client bytes are read and dropped.
      fds.push_back({p.client, POLLIN, 0});
      fds.push_back({p.server, POLLIN, 0});
    }
    if (::poll(fds.data(), fds.size(), -1) < 0) continue;
    // Only the destructor writes to the wake pipe, and any event on it ends the loop.
    if (fds[0].revents != 0) break;
    // A pair accepted below has no entry in fds until the next poll.
    const std::size_t polled = pairs.size();
    if (fds[1].revents & POLLIN) {
      int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      int server = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
      sockaddr_in target = Loopback(target_port_);
      if (client >= 0 && server >= 0 &&
          ::connect(server, reinterpret_cast<sockaddr*>(&target), sizeof target) == 0) {
        pairs.push_back({client, server, false, {}});
      } else {
        ::close(client);
        ::close(server);
      }
    }
    char buffer[16384];
    for (std::size_t i = 0; i < polled; ++i) {
      Pair& p = pairs[i];
      const pollfd& from_client = fds[2 + 2 * i];
      const pollfd& from_server = fds[3 + 2 * i];
      if (p.client >= 0 && from_client.revents != 0) {
        ssize_t n = ::recv(p.client, buffer, sizeof buffer, 0);
        if (n <= 0) {
          close_pair(p);
          continue;
        }
        if (!p.held) {
          std::string seen = p.tail + std::string(buffer, static_cast<std::size_t>(n));
          {
            std::lock_guard<std::mutex> lock(mutex_);
            // seen is the kept tail plus this read, so a pattern split over two reads is still
            // found. The pattern is cleared on a match, so at most one connection is held.
            if (!pattern_.empty() && seen.find(pattern_) != std::string::npos) {
              pattern_.clear();
              p.held = true;
              holding_ = true;
            }
          }
          if (!p.held && !SendAll(p.server, buffer, static_cast<std::size_t>(n))) close_pair(p);
          // Keeps the last 64 bytes for the next read's search.
          if (seen.size() > 64) seen.erase(0, seen.size() - 64);
          p.tail = seen;
        }
      }
      if (p.server >= 0 && from_server.revents != 0) {
        ssize_t n = ::recv(p.server, buffer, sizeof buffer, 0);
        if (n <= 0 || !SendAll(p.client, buffer, static_cast<std::size_t>(n))) close_pair(p);
      }
    }
    // Closed pairs are removed only after the loop, so the fds indexes stay valid while it runs.
    std::erase_if(pairs, [](const Pair& p) { return p.client < 0; });
  }
  for (Pair& p : pairs) close_pair(p);
}

}  // namespace varnel::testing
