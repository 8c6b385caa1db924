// Calls a command through the dispatcher, as the shell does, and returns its
// one answer.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "base/json.h"
#include "main/dispatcher.h"

namespace quorvel::testing {

inline Reply invoke_command_with(const std::string& name, CommandPayload payload) {
  std::optional<Reply> answer;
  int answers = 0;
  CommandCall call{name,
                   std::move(payload),
                   Responder([&](Reply reply) {
                     answer = std::move(reply);
                     ++answers;
                   }),
                   nullptr,
                   {}};
  EXPECT_TRUE(dispatch_command(std::move(call))) << name;
  EXPECT_EQ(answers, 1) << name;
  return answer.value_or(Reply(std::unexpected(std::string("no answer"))));
}

// The same with the payload given as JSON text.
inline Reply invoke_command(const std::string& name, std::string_view payload_json) {
  return invoke_command_with(name, CommandPayload(parse_json(payload_json).value()));
}

}  // namespace quorvel::testing
