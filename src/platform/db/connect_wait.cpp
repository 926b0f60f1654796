/*
 * Runs the driver's blocking connect on a worker thread, while the calling thread wakes at least
 * every 100 ms. On each wake it reports the elapsed whole seconds to a process-wide hook and
 * checks for a stop request. The two threads share a Call through a shared pointer, so a worker
 * that is left running still has its state. A stop detaches the worker, sets the process-wide
 * abandoned flag and raises. RecordConnectFailure sorts a failed connect into this thread's last
 * failure, using the driver's state and message or, where those do not tell, a short probe of the
 * server's port.
 */
#include "platform/db/connect_wait.h"

#include <sql.h>
#include <sqlext.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/db/sql_server_address.h"
#include "platform/network/tcp_probe.h"
#include "platform/runtime/error.h"
#include "platform/runtime/interruption.h"
#include "platform/text/translation.h"

namespace varnel::platform::db {
namespace {

using Clock = std::chrono::steady_clock;

std::function<void(const ConnectWait&)>& Hook() {
  // One hook for the whole process, set by SetConnectWaitHook and read by every connecting thread.
  static std::function<void(const ConnectWait&)> hook;
  return hook;
}

thread_local ConnectFailure last_failure;
// Nothing here clears it: once a connect has been abandoned, the flag stays true.
std::atomic<bool> abandoned{false};

// What one connect shares with the thread that runs it; the thread keeps it
// alive when the caller gives the connect up.
struct Call {
  std::mutex mutex;
  std::condition_variable ended;
  bool done = false;
  SQLRETURN rc = SQL_ERROR;
  SQLHDBC dbc = SQL_NULL_HDBC;
  // A copy, since SQLDriverConnect takes a writable pointer and must not depend on the caller's
  // string after the caller has given up.
  std::string connection_string;
};

bool Has(const std::string& text, const char* piece) {
  return text.find(piece) != std::string::npos;
}

}  // namespace

void SetConnectWaitHook(std::function<void(const ConnectWait&)> hook) { Hook() = std::move(hook); }

const ConnectFailure& LastConnectFailure() { return last_failure; }
void ForgetConnectFailure() { last_failure = {}; }
bool ConnectAbandoned() { return abandoned.load(); }

short WaitedConnect(void* dbc, const std::string& connection_string, const std::string& address,
                    long timeout, double& waited) {
  const auto call = std::make_shared<Call>();
  call->dbc = static_cast<SQLHDBC>(dbc);
  call->connection_string = connection_string;
  const Clock::time_point start = Clock::now();
  std::thread worker([call] {
    SQLSMALLINT out_length = 0;
    const SQLRETURN rc = SQLDriverConnect(
        call->dbc, nullptr, reinterpret_cast<SQLCHAR*>(call->connection_string.data()), SQL_NTS,
        nullptr, 0, &out_length, SQL_DRIVER_NOPROMPT);
    // rc and done are written under the lock, so the waiting thread sees both together after the
    // notify.
    const std::lock_guard<std::mutex> lock(call->mutex);
    call->rc = rc;
    call->done = true;
    call->ended.notify_all();
  });
  // Starts at -1 so that second 0 is reported at once. After that the hook runs whenever the
  // truncated count changes, for example at 2.3 s when 1 was reported last.
  long reported = -1;
  std::unique_lock<std::mutex> lock(call->mutex);
  while (!call->done) {
    const long seconds = static_cast<long>(
        std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - start).count());
    if (seconds != reported && Hook()) {
      reported = seconds;
      // The lock is released while the hook runs so the worker can record its end meanwhile;
      // continue then checks done again.
      lock.unlock();
      Hook()({address, seconds, timeout});
      lock.lock();
      continue;
    }
    if (Interrupted()) {
      // The driver cannot be stopped inside its login: its thread goes on
      // alone with the handle, which is never freed.
      abandoned = true;
      lock.unlock();
      worker.detach();
      waited = std::chrono::duration<double>(Clock::now() - start).count();
      last_failure = {address, address, ConnectCause::kInterrupted,
                      std::string("stopped by ") + InterruptionName(Interruption())};
      Raise(kErrUserInterrupt, "Connection", "the connect to " + address + " was interrupted");
    }
    // The 100 ms bound sets how late a new second or a stop request is noticed.
    call->ended.wait_for(lock, std::chrono::milliseconds(100));
  }
  lock.unlock();
  worker.join();
  waited = std::chrono::duration<double>(Clock::now() - start).count();
  return call->rc;
}

void RecordConnectFailure(const std::string& address, long timeout, double waited,
                          const std::string& sqlstate, long native, const std::string& message) {
  ConnectFailure failure;
  failure.address = address;
  failure.place = address;
  ProbeRequest probe;
  try {
    const SqlServerLocation location = LocateSqlServer(address, "");
    if (location.kind == SqlServerLocation::Kind::kTcp) {
      probe.host = location.address.host;
      probe.port = location.address.port;
      failure.place = probe.host + ":" + std::to_string(probe.port);
    }
  } catch (...) {
  }
  // Example: a timeout of 30 and a wait of 29.6 count as timed out, because 29.6 + 0.5 >= 30. With
  // a timeout of 0, only the two timeout states count.
  const bool timed_out = sqlstate == "HYT00" || sqlstate == "HYT01" ||
                         (timeout > 0 && waited + 0.5 >= static_cast<double>(timeout));
  // A refused login takes precedence over a timeout, and both take precedence over the probe,
  // which runs only when a TCP port was found.
  if (sqlstate == "28000" || native == 18456 || native == 4060 || Has(message, "Login failed")) {
    failure.cause = ConnectCause::kLoginRefused;
    failure.words = Tr("login refused");
  } else if (timed_out) {
    failure.cause = ConnectCause::kTimedOut;
    failure.words = Format(Tr("no answer, timed out after %ld s"), timeout);
  } else if (probe.port > 0) {
    // The driver says only that it could not connect: a short look at the
    // port tells why.
    probe.bound = std::chrono::milliseconds(2000);
    const ProbeResult result = ProbeTcp(probe);
    switch (result.state) {
      case ProbeState::kRefused:
        failure.cause = ConnectCause::kRefused;
        break;
      case ProbeState::kNameNotFound:
        failure.cause = ConnectCause::kNameNotFound;
        break;
      case ProbeState::kUnreachable:
        failure.cause = ConnectCause::kUnreachable;
        break;
      case ProbeState::kTimedOut:
        failure.cause = ConnectCause::kTimedOut;
        break;
      default:
        break;
    }
    // When the probe finds none of the known causes, the driver's message is kept as the words.
    failure.words = failure.cause == ConnectCause::kOther ? message : result.cause;
  } else {
    failure.words = message;
  }
  last_failure = std::move(failure);
}

}  // namespace varnel::platform::db
