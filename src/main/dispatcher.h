// The command dispatcher: the one handler the shell hands every non-plugin
// call of the page to. It matches the command name against the fixed command
// table, lets the matched command decode its argument and run, and the command
// answers its call exactly once through the call's responder.
#pragma once

#include <span>
#include <string_view>

#include "call/command.h"

namespace quorvel {

// Answers `call` once and returns true when its name is in the table; returns
// false, leaving the call unanswered, when it is not (the shell then answers
// "Command {} not found").
[[nodiscard]] bool dispatch_command(CommandCall call);

// The command-table rows: name and handler. A handler takes the whole call and
// answers it itself.
using CommandHandler = void (*)(CommandCall call);
struct CommandRow {
  std::string_view name;
  CommandHandler handler;
};
std::span<const CommandRow> command_table();

}  // namespace quorvel
