// A thread with a stack of a chosen size, for work that needs more stack than
// the system's default and must finish before the caller goes on.
#pragma once

#include <cstddef>
#include <expected>
#include <functional>
#include <string>

namespace platform {

// Runs `work` on a new thread with a stack of `stack_bytes` and waits for it
// without a time limit. Errors: "unable to create thread with {n}MiB stack:
// {system error}", "failed to wait for thread: {system error}", and
// "thread ended abnormally: {what}" when `work` throws.
[[nodiscard]] std::expected<void, std::string> run_on_thread(std::size_t stack_bytes, std::function<void()> work);

}  // namespace platform
