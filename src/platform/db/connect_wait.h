// The connect to a database server as a program shows it: a hook told once a
// second how long the driver has waited (the wait of a silent server may last
// minutes), and what the last connect that failed met, in words, for the
// program's own line about it.
#pragma once

#include <functional>
#include <string>

namespace varnel::platform::db {

struct ConnectWait {
  const std::string& address;  // as the connection string gives it: "host,port"
  long waited = 0;             // seconds so far
  long timeout = 0;            // the login timeout in seconds; 0: none
};

// Called on the thread that connects, at 0 s and then once a second.
void SetConnectWaitHook(std::function<void(const ConnectWait&)> hook);

enum class ConnectCause {
  kRefused,       // nothing listens on the port
  kTimedOut,      // no answer within the login timeout
  kNameNotFound,  // the host name does not resolve
  kUnreachable,   // no route to the host
  kLoginRefused,  // the server refused the login or the catalog
  kInterrupted,   // Ctrl-C or SIGTERM ended the wait
  kOther,         // the driver's words say it
};

struct ConnectFailure {
  std::string address;  // as the connection string gives it
  std::string place;    // "host:port" where that is known, else the address
  ConnectCause cause = ConnectCause::kOther;
  std::string words;  // "connection refused", "timed out after 600 s", ...
};

// The last connect of this thread that failed ("" address: none yet).
const ConnectFailure& LastConnectFailure();
void ForgetConnectFailure();

// A connect given up on a stop request leaves the driver's call running on
// its own thread: the program should then end without unwinding the
// libraries under it (flush and _exit).
bool ConnectAbandoned();

}  // namespace varnel::platform::db

// For the connection: the driver's connect of `dbc` run on a thread of its
// own while this one reports the wait and looks for a stop request. A stop
// raises kErrUserInterrupt (the driver's call is left to end by itself).
namespace varnel::platform::db {

// The driver's return code; `waited` receives the seconds it took.
short WaitedConnect(void* dbc, const std::string& connection_string, const std::string& address,
                    long timeout, double& waited);

// Records the failure of the connect to `address` from the driver's words
// (SQLSTATE, message), probing the server's port where they do not tell.
void RecordConnectFailure(const std::string& address, long timeout, double waited,
                          const std::string& sqlstate, long native, const std::string& message);

}  // namespace varnel::platform::db
