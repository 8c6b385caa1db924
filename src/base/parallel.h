// Work on many independent items spread over the machine's cores.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <exception>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace quorvel {

// Calls fn(i) once for every i in [0, count), on the calling thread and up to
// seven more, and returns when every call has returned. Calls run in no set
// order and must not depend on one another. The first exception a call
// throws is thrown again here, after the other calls have ended.
template <typename Fn>
void parallel_for(std::size_t count, Fn&& fn) {
  constexpr std::size_t kMaxThreads = 8;
  const std::size_t cores = std::max<std::size_t>(std::thread::hardware_concurrency(), 1);
  const std::size_t threads = std::min({cores, kMaxThreads, count});
  if (threads <= 1) {
    for (std::size_t i = 0; i < count; ++i) fn(i);
    return;
  }
  std::atomic<std::size_t> next{0};
  std::exception_ptr failure;
  std::mutex failure_mu;
  auto work = [&] {
    try {
      for (std::size_t i = next.fetch_add(1); i < count; i = next.fetch_add(1)) fn(i);
    } catch (...) {
      std::lock_guard lock(failure_mu);
      if (!failure) failure = std::current_exception();
      next.store(count);  // the others stop at their next item
    }
  };
  std::vector<std::jthread> helpers;
  helpers.reserve(threads - 1);
  for (std::size_t t = 1; t < threads; ++t) helpers.emplace_back(work);
  work();
  helpers.clear();  // joins
  if (failure) std::rethrow_exception(failure);
}

// Runs one task on a thread of its own while the caller goes on with other
// work. wait() returns when the task has ended and throws again what it
// threw; the destructor waits too, so the task never outlives what it uses.
class BackgroundTask {
 public:
  template <typename Fn>
  explicit BackgroundTask(Fn fn)
      : thread_([this, fn = std::move(fn)]() mutable {
          try {
            fn();
          } catch (...) {
            failure_ = std::current_exception();
          }
        }) {}
  BackgroundTask(const BackgroundTask&) = delete;
  BackgroundTask& operator=(const BackgroundTask&) = delete;
  ~BackgroundTask() {
    if (thread_.joinable()) thread_.join();
  }

  void wait() {
    if (thread_.joinable()) thread_.join();
    if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
  }

 private:
  std::exception_ptr failure_;
  std::thread thread_;  // last, so that it starts once failure_ exists
};

}  // namespace quorvel
