/*
 * Checks that run_on_thread runs the given work on a new thread with at least the requested stack,
 * returns only after the work ends, and turns an escaped exception or a thread that cannot be made
 * into an error text.
 */
#include "platform/thread.h"

#include <gtest/gtest.h>

#include <pthread.h>

#include <stdexcept>

namespace platform {
namespace {

TEST(RunOnThreadTest, RunsTheWorkWithTheAskedStackAndWaits) {
  std::size_t stack = 0;
  auto ran = run_on_thread(8 * 1024 * 1024, [&stack] {
    pthread_attr_t attr;
    ASSERT_EQ(pthread_getattr_np(pthread_self(), &attr), 0);
    pthread_attr_getstacksize(&attr, &stack);
    pthread_attr_destroy(&attr);
  });
  ASSERT_TRUE(ran) << ran.error();
  // The system may round the stack up, so only a lower bound is checked.
  EXPECT_GE(stack, 8u * 1024 * 1024);
}

TEST(RunOnThreadTest, ReportsWorkThatEndsAbnormally) {
  auto ran = run_on_thread(8 * 1024 * 1024, [] { throw std::runtime_error("context failed"); });
  ASSERT_FALSE(ran);
  EXPECT_EQ(ran.error(), "thread ended abnormally: context failed");
}

TEST(RunOnThreadTest, ReportsAThreadThatCannotBeCreated) {
  auto ran = run_on_thread(1, [] {});  // below the system's minimum stack
  ASSERT_FALSE(ran);
  // A 1-byte request prints as 0MiB, and the rest of the text is the system's own message, so only
  // the start is fixed.
  EXPECT_TRUE(ran.error().starts_with("unable to create thread with 0MiB stack: ")) << ran.error();
}

}  // namespace
}  // namespace platform
