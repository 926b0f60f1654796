/*
 * Probes a TCP service under one deadline taken from the request's bound. The name is resolved on
 * a detached thread, and each resolved address is tried with a nonblocking connect. The first
 * connection sends the optional greeting and reads at most one answer. Each step writes its
 * outcome into one ProbeResult as a state and a translated cause, and the elapsed time is filled
 * in last.
 */
#include "platform/network/tcp_probe.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "platform/runtime/unique_fd.h"
#include "platform/text/translation.h"

namespace varnel::platform {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr std::size_t kAnswerBytes = 512;

// Clamped at zero because a past deadline must give poll a zero timeout; a negative one would make
// it wait without end.
int MillisecondsLeft(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

// Waits for `events` on `fd` until the deadline; false when it passed.
bool WaitFor(int fd, short events, Clock::time_point deadline) {
  for (;;) {
    pollfd watch{fd, events, 0};
    const int ready = ::poll(&watch, 1, MillisecondsLeft(deadline));
    if (ready > 0) return true;
    if (ready == 0) return false;
    if (errno != EINTR) return true;  // the call that follows says what is wrong
  }
}

// The resolved addresses, copied out of the addrinfo list so that list can be freed; entry i of
// lengths belongs to entry i of list.
struct Addresses {
  int error = 0;  // of getaddrinfo
  std::vector<sockaddr_storage> list;
  std::vector<socklen_t> lengths;
};

Addresses Lookup(const std::string& host, int port) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  Addresses out;
  out.error = ::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found);
  for (addrinfo* a = found; a; a = a->ai_next) {
    sockaddr_storage address{};
    std::memcpy(&address, a->ai_addr, a->ai_addrlen);
    out.list.push_back(address);
    out.lengths.push_back(a->ai_addrlen);
  }
  if (found) ::freeaddrinfo(found);
  return out;
}

// The name resolved within the deadline. A lookup can wait on a name server
// far longer than the bound; it then goes on alone and its answer is dropped.
std::optional<Addresses> Resolve(const std::string& host, int port, Clock::time_point deadline) {
  // Both sides hold this state through a shared pointer, so a lookup that outlives the deadline
  // still writes into live state after this function has returned.
  struct Shared {
    std::mutex lock;
    std::condition_variable done;
    std::optional<Addresses> result;
  };
  auto shared = std::make_shared<Shared>();
  std::thread([shared, host, port] {
    Addresses found = Lookup(host, port);
    const std::lock_guard<std::mutex> guard(shared->lock);
    shared->result = std::move(found);
    shared->done.notify_all();
  }).detach();
  std::unique_lock<std::mutex> guard(shared->lock);
  // The predicate guards against spurious wakeups; if the lookup has not finished by the deadline,
  // the result is still empty and nullopt is returned.
  shared->done.wait_until(guard, deadline, [&] { return shared->result.has_value(); });
  return shared->result;
}

std::string AddressText(const sockaddr_storage& address) {
  char host[INET6_ADDRSTRLEN] = {};
  unsigned port = 0;
  // Any family other than AF_INET is read as IPv6, and that form is bracketed, as in [::1]:443, so
  // the port's colon stays apart from the address.
  if (address.ss_family == AF_INET) {
    const auto* v4 = reinterpret_cast<const sockaddr_in*>(&address);
    ::inet_ntop(AF_INET, &v4->sin_addr, host, sizeof host);
    port = ntohs(v4->sin_port);
  } else {
    const auto* v6 = reinterpret_cast<const sockaddr_in6*>(&address);
    ::inet_ntop(AF_INET6, &v6->sin6_addr, host, sizeof host);
    port = ntohs(v6->sin6_port);
  }
  // One snprintf: GCC 12 sees a false overlap in concatenated strings here.
  char text[INET6_ADDRSTRLEN + 16];
  std::snprintf(text, sizeof text, address.ss_family == AF_INET ? "%s:%u" : "[%s]:%u", host, port);
  return text;
}

// Turns an errno into a state and a cause; an errno without a case here becomes kFailed with the
// system's own message.
void SetFailure(ProbeResult& result, int error) {
  switch (error) {
    case ECONNREFUSED:
      result.state = ProbeState::kRefused;
      result.cause = Tr("connection refused: nothing listens on that port");
      break;
    case ENETUNREACH:
      result.state = ProbeState::kUnreachable;
      result.cause = Tr("network unreachable: no route to it from this computer");
      break;
    case EHOSTUNREACH:
      result.state = ProbeState::kUnreachable;
      result.cause = Tr("host unreachable: no answer to the network's address query");
      break;
    case ETIMEDOUT:
      result.state = ProbeState::kTimedOut;
      result.cause = Tr("the connection timed out");
      break;
    case EACCES:
    case EPERM:
      result.state = ProbeState::kFailed;
      result.cause = Tr("the connection is not permitted here (a firewall rule?)");
      break;
    default:
      result.state = ProbeState::kFailed;
      result.cause = std::strerror(error);
      break;
  }
}

// Connects to one address within the deadline: the socket, or none with
// the failure in `result`.
std::unique_ptr<UniqueFd> Connect(const sockaddr_storage& address, socklen_t length,
                                  Clock::time_point deadline, milliseconds bound,
                                  ProbeResult& result) {
  // Set before anything can fail, so the result names the last address tried.
  result.address = AddressText(address);
  auto socket = std::make_unique<UniqueFd>(
      ::socket(address.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
  if (socket->get() < 0) {
    SetFailure(result, errno);
    return nullptr;
  }
  // The socket is nonblocking, so a connection still under way reports EINPROGRESS; that is not a
  // failure, and the outcome is read below.
  if (::connect(socket->get(), reinterpret_cast<const sockaddr*>(&address), length) != 0 &&
      errno != EINPROGRESS) {
    SetFailure(result, errno);
    return nullptr;
  }
  // Writable means the attempt is over, whether it succeeded or not; the cause names the whole
  // bound, not the time left for this address.
  if (!WaitFor(socket->get(), POLLOUT, deadline)) {
    result.state = ProbeState::kTimedOut;
    result.cause = Format(Tr("no connection within %s"), SecondsText(bound).c_str());
    return nullptr;
  }
  // SO_ERROR holds the outcome of the nonblocking connect: zero when it succeeded, otherwise the
  // errno it failed with.
  int error = 0;
  socklen_t size = sizeof error;
  ::getsockopt(socket->get(), SOL_SOCKET, SO_ERROR, &error, &size);
  if (error != 0) {
    SetFailure(result, error);
    return nullptr;
  }
  return socket;
}

void Converse(const UniqueFd& socket, const ProbeRequest& request, Clock::time_point deadline,
              ProbeResult& result) {
  // Set first so that a connection with no greeting and no awaited answer counts as answered.
  result.state = ProbeState::kAnswered;
  result.cause = Tr("connected");
  // MSG_NOSIGNAL turns a peer that has already closed into an EPIPE error instead of a SIGPIPE for
  // the whole process.
  if (!request.greeting.empty() &&
      ::send(socket.get(), request.greeting.data(), request.greeting.size(), MSG_NOSIGNAL) < 0) {
    result.state = ProbeState::kClosed;
    result.cause = Format(Tr("the connection broke at once: %s"), std::strerror(errno));
    return;
  }
  if (!request.await_answer) return;
  if (!WaitFor(socket.get(), POLLIN, deadline)) {
    result.state = ProbeState::kNoAnswer;
    result.cause =
        Format(Tr("connected, but no answer within %s"), SecondsText(request.bound).c_str());
    return;
  }
  char buffer[kAnswerBytes];
  // Only one read is made, of up to 512 bytes. Zero means the service closed the connection; a
  // negative value is an error.
  const ssize_t got = ::recv(socket.get(), buffer, sizeof buffer, 0);
  if (got > 0) {
    result.answer.assign(buffer, static_cast<std::size_t>(got));
    result.cause = Tr("answered");
  } else {
    result.state = ProbeState::kClosed;
    result.cause =
        got == 0
            ? std::string(Tr("connected, but the service closed the connection without a word"))
            : Format(Tr("connected, but the connection broke: %s"), std::strerror(errno));
  }
}

}  // namespace

std::string SecondsText(milliseconds time) {
  // Whole seconds print without a fraction, so 2000 ms gives "2 s"; other values keep one decimal,
  // so 1500 ms gives "1.5 s".
  if (time.count() % 1000 == 0) {
    return Format(Tr("%lld s"), static_cast<long long>(time.count() / 1000));
  }
  return Format(Tr("%.1f s"), static_cast<double>(time.count()) / 1000);
}

std::string_view ProbeCode(ProbeState state) {
  switch (state) {
    case ProbeState::kAnswered:
      return "answered";
    case ProbeState::kRefused:
      return "refused";
    case ProbeState::kTimedOut:
      return "timed_out";
    case ProbeState::kNoAnswer:
      return "no_answer";
    case ProbeState::kClosed:
      return "closed";
    case ProbeState::kNameNotFound:
      return "name_not_found";
    case ProbeState::kUnreachable:
      return "unreachable";
    case ProbeState::kFailed:
      break;
  }
  return "failed";
}

ProbeResult ProbeTcp(const ProbeRequest& request) {
  const Clock::time_point started = Clock::now();
  const Clock::time_point deadline = started + request.bound;
  ProbeResult result;
  result.address = request.host + ":" + std::to_string(request.port);
  auto finish = [&] {
    result.seconds = std::chrono::duration<double>(Clock::now() - started).count();
    return result;
  };
  // A missing host is reported first, even when the port is out of range too; the state stays
  // kFailed.
  if (request.host.empty() || request.port <= 0 || request.port > 65535) {
    result.cause = request.host.empty() ? Tr("no host given") : Tr("no port given");
    return finish();
  }
  // One deadline covers resolution, every connect and the answer wait, so a slow lookup leaves
  // less time for connecting.
  const std::optional<Addresses> found = Resolve(request.host, request.port, deadline);
  if (!found) {
    result.state = ProbeState::kTimedOut;
    result.cause =
        Format(Tr("the name was not resolved within %s"), SecondsText(request.bound).c_str());
    return finish();
  }
  if (found->error != 0 || found->list.empty()) {
    result.state = ProbeState::kNameNotFound;
    result.cause = Format(Tr("name not found (%s)"), ::gai_strerror(found->error));
    return finish();
  }
  // Each address in turn, as a client does, until one connects.
  for (std::size_t i = 0; i < found->list.size(); ++i) {
    std::unique_ptr<UniqueFd> socket =
        Connect(found->list[i], found->lengths[i], deadline, request.bound, result);
    if (socket) {
      Converse(*socket, request, deadline, result);
      break;
    }
    // A timeout means the shared deadline has passed, so no later address would get any time.
    // Other failures move on to the next address.
    if (result.state == ProbeState::kTimedOut) break;
  }
  return finish();
}

}  // namespace varnel::platform
