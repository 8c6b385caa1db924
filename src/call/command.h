// The call protocol between the shell and the command handlers: how a call
// arrives (CommandCall), how it is answered once (Responder, Reply), what a
// command may ask of the shell that delivered it (ShellHost), and the readers
// that decode a command's arguments with the one wording of argument errors.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/json.h"

namespace quorvel {

// A call's answer: the result as compact JSON text, or one message text.
using Reply = std::expected<std::string, std::string>;

// One-shot channel back to the page's pending call. Copies share one state;
// the first answer is delivered, later ones are dropped. Thread-safe.
class Responder {
 public:
  using Sink = std::function<void(Reply)>;
  Responder() = default;
  explicit Responder(Sink sink);

  void answer(Reply reply) const;
  [[nodiscard]] bool answered() const;

 private:
  struct State {
    std::mutex mu;
    Sink sink;
    bool done = false;
  };
  std::shared_ptr<State> state_;
};

// What a command may ask of the shell that delivered its call. The desktop
// program's shell implements it over its main loop; tools implement it with a
// plain thread.
class ShellHost {
 public:
  virtual ~ShellHost() = default;
  // Runs `task` on the shell's asynchronous run time, off the main loop.
  virtual void spawn(std::function<void()> task) = 0;
  // Runs work that may take seconds (a run of thousands of steps, a database
  // another program is writing) where it cannot hold up the main loop. A host
  // without a main loop to keep free runs it in place.
  virtual void run_long(std::function<void()> task) { spawn(std::move(task)); }
  // Ends the program with `code` from the main loop, after the current work.
  virtual void request_exit(int code) = 0;
};

// Raw bytes sent instead of a JSON payload.
struct RawPayload {
  std::string bytes;
};
using CommandPayload = std::variant<Json, RawPayload>;

struct CommandCall {
  std::string name;
  CommandPayload payload = Json::object();
  Responder responder;
  std::shared_ptr<ShellHost> host;  // the calling window's shell; may be null in tools
  std::vector<std::string> access_entries;
};

// "invalid args `{key}` for command `{command}`: {message}"
[[nodiscard]] std::string invalid_args(std::string_view key, std::string_view command, std::string_view message);

// The member of the payload that holds a command's argument: the wrapped
// "bytes payload" or "missing required key" message, or the value. For an
// optional argument a missing member or a null one gives nullptr.
[[nodiscard]] std::expected<const Json*, std::string> find_argument(std::string_view command, std::string_view key,
                                                                    const CommandPayload& payload, bool optional);

// Decodes a required argument with `reader` (Json -> expected<T, string>),
// wrapping every failure as invalid_args does.
template <typename Reader>
[[nodiscard]] auto read_argument(std::string_view command, std::string_view key, const CommandPayload& payload,
                                 Reader reader) -> decltype(reader(std::declval<const Json&>())) {
  auto member = find_argument(command, key, payload, false);
  if (!member) return std::unexpected(member.error());
  auto value = reader(**member);
  if (!value) return std::unexpected(invalid_args(key, command, value.error()));
  return value;
}

// The same, moving the argument out of the call's payload instead of copying
// it, for arguments that may be megabytes of JSON: `reader` takes the value
// (Json -> expected<T, string>). The payload's member is left null.
template <typename Reader>
[[nodiscard]] auto take_argument(std::string_view command, std::string_view key, CommandPayload& payload, Reader reader)
    -> decltype(reader(std::declval<Json>())) {
  auto member = find_argument(command, key, payload, false);
  if (!member) return std::unexpected(member.error());
  // find_argument found the member, so the payload is an object holding it.
  Json& slot = *std::get<Json>(payload).find(std::string(key));
  auto value = reader(std::move(slot));
  if (!value) return std::unexpected(invalid_args(key, command, value.error()));
  return value;
}

// The same for an optional argument: nullopt when it is not given.
template <typename Reader>
[[nodiscard]] auto read_optional_argument(std::string_view command, std::string_view key, const CommandPayload& payload,
                                          Reader reader)
    -> std::expected<std::optional<typename decltype(reader(std::declval<const Json&>()))::value_type>, std::string> {
  using T = typename decltype(reader(std::declval<const Json&>()))::value_type;
  auto member = find_argument(command, key, payload, true);
  if (!member) return std::unexpected(member.error());
  if (*member == nullptr) return std::optional<T>();
  auto value = reader(**member);
  if (!value) return std::unexpected(invalid_args(key, command, value.error()));
  return std::optional<T>(std::move(*value));
}

// Argument readers for the plain kinds.
[[nodiscard]] std::expected<std::int64_t, std::string> read_i64_value(const Json& value);
[[nodiscard]] std::expected<std::uint32_t, std::string> read_u32_value(const Json& value);

}  // namespace quorvel
