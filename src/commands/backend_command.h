// The steps of a command that calls the backend once: decode the argument
// `payload`, validate it, call, and answer with the reply record written as
// JSON (its write_json). The first failure is the answer, unchanged.
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "base/json.h"
#include "call/command.h"

namespace quorvel {

template <typename Request, typename Response>
struct BackendCommand {
  std::string_view name;
  std::expected<Request, std::string> (*read)(const Json&);
  std::expected<void, std::string> (*validate)(const Request&);
  std::expected<Response, std::string> (*call)(const Request&);
};

template <typename Request, typename Response>
[[nodiscard]] Reply run_backend_command(const BackendCommand<Request, Response>& command,
                                        const CommandPayload& payload) {
  auto request = read_argument(command.name, "payload", payload, command.read);
  if (!request) return std::unexpected(request.error());
  if (auto valid = command.validate(*request); !valid) return std::unexpected(valid.error());
  auto response = command.call(*request);
  if (!response) return std::unexpected(response.error());
  return to_json_text(*response);
}

}  // namespace quorvel
