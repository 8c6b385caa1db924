// The analysis commands: the diagnosis engine at the page's disposal. They
// take runs from their argument, check every run's size limits before the
// engine sees it, call the engine once and answer with its result as compact
// JSON. They read and write no stored data and keep no state between calls.
#pragma once

#include "call/command.h"

namespace quorvel {

// `analyze_run`: decodes `request` (an AnalyzeRunRequest), answers the first
// size limit the run breaks, else diagnoses the run with the request's
// options and answers the RunDiagnosis: outcome, primary, secondary,
// recommendation, every key present.
void analyze_run(CommandCall call);

}  // namespace quorvel
