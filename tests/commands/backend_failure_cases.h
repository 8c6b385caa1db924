// Runs a backend command once per case against a fresh scripted backend and
// checks its one error text and whether a request reached the backend.
#pragma once

#include <gtest/gtest.h>

#include <span>
#include <string>

#include "backend/backend_env.h"
#include "backend/fake_backend.h"
#include "commands/invoke_command.h"

namespace quorvel::testing {

struct BackendFailureCase {
  std::string payload;  // the command's payload as JSON text
  int status;           // the backend's scripted reply
  std::string body;
  std::string message;  // the command's error
  bool sent;            // whether the request reached the backend
};

inline void expect_backend_failures(const std::string& command, std::span<const BackendFailureCase> cases) {
  for (const BackendFailureCase& c : cases) {
    SCOPED_TRACE(c.payload + " / " + std::to_string(c.status) + " " + c.body);
    FakeBackend server;
    server.reply(c.status, c.body);
    BackendEnv env(server.url());
    auto reply = invoke_command(command, std::string_view(c.payload));
    ASSERT_FALSE(reply);
    EXPECT_EQ(reply.error(), c.message);
    EXPECT_EQ(server.request_count(), c.sent ? 1u : 0u);
  }
}

}  // namespace quorvel::testing
