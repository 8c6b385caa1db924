#include "commands/analyze_compare.h"

#include <string>

#include "diagnosis/compare/compare_runs.h"
#include "diagnosis/records.h"
#include "records/limits.h"

namespace quorvel {

// Computes the reply from a payload alone; the handler below only hands it to the responder.
Reply analyze_compare_reply(const CommandPayload& payload) {
  auto request = read_argument("analyze_compare", "request", payload, read_analyze_compare_request);
  if (!request) return std::unexpected(request.error());
  // run_a is checked before run_b, so when both break a limit the answer is run_a's message.
  for (const NativeRun* run : {&request->run_a, &request->run_b}) {
    if (auto valid = validate_native_run(*run); !valid) return std::unexpected(valid.error());
  }
  return to_json_text(compare_runs(request->run_a, request->run_b));
}

void analyze_compare(CommandCall call) { call.responder.answer(analyze_compare_reply(call.payload)); }

}  // namespace quorvel
