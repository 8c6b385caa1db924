// The command analyze_compare: compares two runs of the same task. It decodes
// the argument `request` (run_a, the primary run, and run_b, the compared
// run), checks run_a and then run_b against the size limits (the first
// failure is the answer), runs compare_runs and answers with the
// RunComparison as compact JSON: primary_difference, diagnosis,
// performance_delta_ms, recommendation. Keeps no state.
#pragma once

#include "call/command.h"

namespace quorvel {

// The reply for one payload: the comparison's JSON text, the dispatcher's
// argument message, or the first size-limit message.
[[nodiscard]] Reply analyze_compare_reply(const CommandPayload& payload);

// The command-table handler: answers the call with analyze_compare_reply.
void analyze_compare(CommandCall call);

}  // namespace quorvel
