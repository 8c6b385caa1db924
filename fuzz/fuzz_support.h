// What the fuzz targets share: a check that stops the run with a message
// when a property breaks, the input as text, calls through the dispatcher,
// and a private data folder for the targets that touch the key file or the
// database.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/json.h"
#include "base/quoted_text.h"
#include "base/utf8.h"
#include "main/dispatcher.h"

namespace quorvel::fuzz {

// Stops the run (libFuzzer keeps the input as a crash) when `holds` is false.
inline void require(bool holds, std::string_view what) {
  if (holds) return;
  std::fprintf(stderr, "property broken: %.*s\n", static_cast<int>(what.size()), what.data());
  std::abort();
}

// A message that may quote outside text: short, one line, valid UTF-8.
inline void require_bounded_message(std::string_view message) {
  require(message.size() <= 4 * kMaxQuotedBytes, "a message longer than its quoted text allows");
  require(message.find('\n') == std::string_view::npos && message.find('\r') == std::string_view::npos,
          "a message over more than one line");
  require(!describe_invalid_utf8(message).has_value(), "a message that is not UTF-8");
}

inline std::string_view as_text(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// Runs one command through the dispatcher, as the shell does, and returns
// its one answer.
inline Reply invoke(std::string_view name, Json payload) {
  std::optional<Reply> answer;
  int answers = 0;
  CommandCall call{std::string(name),
                   CommandPayload(std::move(payload)),
                   Responder([&](Reply reply) {
                     answer = std::move(reply);
                     ++answers;
                   }),
                   nullptr,
                   {}};
  require(dispatch_command(std::move(call)), "command not in the table");
  require(answers == 1, "a command answered other than once");
  return std::move(*answer);
}

// Points XDG_DATA_HOME at a fresh folder under the temporary directory, so
// that keys and databases made while fuzzing stay out of the user's data; the
// folder is removed when the run ends normally.
inline void use_private_data_folder() {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/quorvel-fuzz-XXXXXX";
  require(::mkdtemp(pattern.data()) != nullptr, "cannot make a private data folder");
  ::setenv("XDG_DATA_HOME", pattern.c_str(), 1);
  static std::string folder;
  folder = pattern;
  std::atexit([] {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  });
}

}  // namespace quorvel::fuzz
