// The program's command table: every command the page can call, by name.
#include <array>

#include "ingest/import_trace.h"
#include "ingest/supported_schemas.h"
#include "main/dispatcher.h"

namespace quorvel {
namespace {

constexpr std::array<CommandRow, 2> kCommands{{
    {"import_trace", import_trace_command},
    {"list_supported_schemas", list_supported_schemas},
}};

}  // namespace

std::span<const CommandRow> command_table() { return kCommands; }

}  // namespace quorvel
