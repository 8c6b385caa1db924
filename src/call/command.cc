/*
 * Implements the one-shot Responder and the argument lookup used by read_argument and its
 * variants. Every copy of a Responder shares one State; answer marks it done and moves the sink
 * out under the mutex, so only the first answer reaches the sink. A default-constructed Responder
 * has no state, so answer does nothing and answered reports false. The value readers adapt
 * out-parameter readers into expected-returning ones.
 */
#include "call/command.h"

#include "base/record_reader.h"

namespace quorvel {

Responder::Responder(Sink sink) : state_(std::make_shared<State>()) { state_->sink = std::move(sink); }

void Responder::answer(Reply reply) const {
  if (!state_) return;
  Sink sink;
  {
    std::lock_guard lock(state_->mu);
    // Second and later answers stop here and their reply is dropped.
    if (state_->done) return;
    state_->done = true;
    sink = std::move(state_->sink);
  }
  // The sink runs after the lock is released, so a sink that calls answered on this Responder
  // cannot deadlock on the non-recursive mutex; an empty sink still counts as answered.
  if (sink) sink(std::move(reply));
}

bool Responder::answered() const {
  if (!state_) return false;
  std::lock_guard lock(state_->mu);
  return state_->done;
}

std::string invalid_args(std::string_view key, std::string_view command, std::string_view message) {
  return "invalid args `" + std::string(key) + "` for command `" + std::string(command) + "`: " + std::string(message);
}

std::expected<const Json*, std::string> find_argument(std::string_view command, std::string_view key,
                                                      const CommandPayload& payload, bool optional) {
  // A bytes payload fails for every key, optional ones included.
  if (std::holds_alternative<RawPayload>(payload)) {
    return std::unexpected(invalid_args(key, command,
                                        "command " + std::string(command) + " expected a value for key " +
                                            std::string(key) + " but the IPC call used a bytes payload"));
  }
  const Json* member = find_member(std::get<Json>(payload), key);
  // For an optional key, null counts as absent; for a required one, a null member is returned and
  // left to the reader to refuse.
  if (optional) {
    if (member == nullptr || member->is_null()) return nullptr;
    return member;
  }
  if (member == nullptr) {
    return std::unexpected(
        invalid_args(key, command, "command " + std::string(command) + " missing required key " + std::string(key)));
  }
  return member;
}

std::expected<std::int64_t, std::string> read_i64_value(const Json& value) {
  std::int64_t out = 0;
  if (auto r = read_i64(value, out); !r) return std::unexpected(r.error());
  return out;
}

std::expected<std::uint32_t, std::string> read_u32_value(const Json& value) {
  std::uint32_t out = 0;
  if (auto r = read_u32(value, out); !r) return std::unexpected(r.error());
  return out;
}

}  // namespace quorvel
