// A bounded look at a TCP service: the name resolved, a connection made and,
// where asked, the service's first answer awaited, all within one bound. The
// outcome is a code and a cause in words ("connection refused", "no
// connection within 2 s"), for the messages of every failure a person meets.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

namespace varnel::platform {

enum class ProbeState {
  kAnswered,      // connected and, where an answer was awaited, the service sent one
  kRefused,       // nothing listens on the port (or a firewall refuses it)
  kTimedOut,      // no connection (or no name) within the bound
  kNoAnswer,      // connected, but the service said nothing within the bound
  kClosed,        // connected, and the service closed the connection before answering
  kNameNotFound,  // the host name does not resolve
  kUnreachable,   // no route to the network or the host
  kFailed,        // anything else; the cause says what
};

struct ProbeRequest {
  std::string host;  // a name or a numeric address
  int port = 0;
  std::chrono::milliseconds bound{2000};  // for all of it together
  std::string greeting;                   // bytes sent once connected (a protocol's first message)
  bool await_answer = false;              // wait for the service's first bytes
};

struct ProbeResult {
  ProbeState state = ProbeState::kFailed;
  std::string cause;    // in words, without host or port: "connection refused"
  std::string address;  // the address connected or tried last: "127.0.0.1:47001"
  std::string answer;   // the service's first bytes (up to 512)
  double seconds = 0;   // how long the probe took
};

ProbeResult ProbeTcp(const ProbeRequest& request);

// "answered", "refused", "timed_out", "no_answer", "closed", "name_not_found",
// "unreachable", "failed": the states as codes for scripts.
std::string_view ProbeCode(ProbeState state);

// "2 s", "1.5 s": a bound as the causes name it.
std::string SecondsText(std::chrono::milliseconds time);

}  // namespace varnel::platform
