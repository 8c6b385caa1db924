// The program's command table: every command the page can call, by name.
#include <array>

#include "main/dispatcher.h"

namespace quorvel {
namespace {

constexpr std::array<CommandRow, 0> kCommands{};

}  // namespace

std::span<const CommandRow> command_table() { return kCommands; }

}  // namespace quorvel
