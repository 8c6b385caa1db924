// The program's command table: every command the page can call, by name.
#include <array>

#include "commands/run_listing.h"
#include "main/dispatcher.h"
#include "store/run_commands.h"

namespace quorvel {
namespace {

constexpr std::array<CommandRow, 4> kCommands{{
    {"save_imported_run", save_imported_run},
    {"get_run_detail", get_run_detail},
    {"list_runs", list_runs},
    {"delete_run", delete_run},
}};

}  // namespace

std::span<const CommandRow> command_table() { return kCommands; }

}  // namespace quorvel
