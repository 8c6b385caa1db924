// The run commands, each answering its call once and keeping no state between
// calls:
// `save_imported_run` (argument `request`, a SaveRunRequest) and
// `get_run_detail` (argument `runId`) answer with the RunDetail JSON text or
// with one message;
// `list_runs` (no argument) answers every stored run, newest first, as a JSON
// array; `delete_run` (argument `runId`) answers true when it deleted a run
// and false when none had that id. A run id below 1 is refused with
// "Run id must be positive" before the database is opened.
#pragma once

#include <expected>
#include <string>

#include "call/command.h"

namespace quorvel {

void save_imported_run(CommandCall call);
void get_run_detail(CommandCall call);
void list_runs(CommandCall call);
void delete_run(CommandCall call);

}  // namespace quorvel
