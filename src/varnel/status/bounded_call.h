// A call that may block longer than the operator should wait (a database
// driver's own time-out): run on a thread of its own and given up at a
// deadline. A call given up goes on alone and its result is dropped, so it
// must own everything it uses.
#pragma once

#include <chrono>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace varnel::cli {

// What came of the call: its value, the error it raised, or nothing in time.
template <typename T>
struct Bounded {
  std::optional<T> value;
  std::exception_ptr error;
  bool in_time = false;
};

template <typename T, typename Call>
Bounded<T> CallBounded(Call call, std::chrono::steady_clock::time_point deadline) {
  struct Shared {
    std::mutex lock;
    std::condition_variable done;
    bool finished = false;
    Bounded<T> result;
  };
  auto shared = std::make_shared<Shared>();
  std::thread([shared, call = std::move(call)]() mutable {
    Bounded<T> result;
    try {
      result.value.emplace(call());
    } catch (...) {
      result.error = std::current_exception();
    }
    const std::lock_guard<std::mutex> guard(shared->lock);
    shared->result = std::move(result);
    shared->finished = true;
    shared->done.notify_all();
  }).detach();
  std::unique_lock<std::mutex> guard(shared->lock);
  if (!shared->done.wait_until(guard, deadline, [&] { return shared->finished; })) return {};
  Bounded<T> result = std::move(shared->result);
  result.in_time = true;
  return result;
}

}  // namespace varnel::cli
