/*
 * Scans command_table in order and moves the call into the handler of the first row whose name
 * matches.
 */
#include "main/dispatcher.h"

namespace quorvel {

bool dispatch_command(CommandCall call) {
  for (const CommandRow& row : command_table()) {
    if (row.name.size() == call.name.size() && row.name == call.name) {
      row.handler(std::move(call));
      return true;
    }
  }
  return false;
}

}  // namespace quorvel
