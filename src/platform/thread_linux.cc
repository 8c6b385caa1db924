/*
 * Runs a callable on a joinable pthread created with the requested stack size, then joins it at
 * once, so the caller blocks until the work ends. The work and any exception text travel through a
 * ThreadWork on the caller's stack, which stays valid because the join happens before
 * run_on_thread returns.
 */
#include "platform/thread.h"

#include <pthread.h>

#include <cstring>
#include <exception>

namespace platform {
namespace {

struct ThreadWork {
  std::function<void()> work;
  std::string failure;
};

// Exceptions are caught here because one escaping a thread's start routine would end the whole
// process; their text is left in `failure` instead.
void* run_work(void* arg) {
  auto* state = static_cast<ThreadWork*>(arg);
  try {
    state->work();
  } catch (const std::exception& e) {
    state->failure = e.what();
  } catch (...) {
    state->failure = "unknown error";
  }
  return nullptr;
}

}  // namespace

std::expected<void, std::string> run_on_thread(std::size_t stack_bytes, std::function<void()> work) {
  ThreadWork state{std::move(work), {}};
  const std::string size_text = std::to_string(stack_bytes / (std::size_t{1024} * 1024)) + "MiB";
  pthread_attr_t attr;
  if (int rc = pthread_attr_init(&attr); rc != 0) {
    return std::unexpected("unable to create thread with " + size_text + " stack: " + std::strerror(rc));
  }
  int rc = pthread_attr_setstacksize(&attr, stack_bytes);
  pthread_t thread;
  if (rc == 0) rc = pthread_create(&thread, &attr, run_work, &state);
  pthread_attr_destroy(&attr);
  if (rc != 0) return std::unexpected("unable to create thread with " + size_text + " stack: " + std::strerror(rc));
  if (int joined = pthread_join(thread, nullptr); joined != 0) {
    return std::unexpected(std::string("failed to wait for thread: ") + std::strerror(joined));
  }
  if (!state.failure.empty()) return std::unexpected("thread ended abnormally: " + state.failure);
  return {};
}

}  // namespace platform
