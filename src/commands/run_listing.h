// The commands that list the stored runs and delete one:
// `list_runs` (no argument) answers every stored run, newest first, as a JSON
// array; `delete_run` (argument `runId`) answers true when it deleted a run
// and false when none had that id. A run id below 1 is refused with
// "Run id must be positive" before the database is opened.
#pragma once

#include "main/dispatcher.h"

namespace quorvel {

void list_runs(CommandCall call);
void delete_run(CommandCall call);

}  // namespace quorvel
