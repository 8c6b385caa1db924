// A shell plugin: native services the page reaches through plugin commands
// ("plugin:NAME|command"). The shell checks the window's grants before a
// call reaches a plugin; the plugin checks its own arguments and scopes.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "call/command.h"

namespace quorvel {

// Name and text of each header a call carries, in the order sent.
using CallHeaders = std::vector<std::pair<std::string, std::string>>;

// The value of header `name` (compared exactly), or nullptr.
[[nodiscard]] const std::string* find_header(const CallHeaders& headers, std::string_view name);

class ShellPlugin {
 public:
  virtual ~ShellPlugin() = default;
  // The NAME of its command keys ("dialog").
  [[nodiscard]] virtual std::string_view name() const = 0;
  // When the plugin has `command`, it takes the call, answers it once (now or
  // later, on the main loop) and returns true; otherwise it returns false and
  // leaves the call unanswered.
  [[nodiscard]] virtual bool handle(std::string_view command, const CallHeaders& headers, CommandCall& call) = 0;
};

}  // namespace quorvel
