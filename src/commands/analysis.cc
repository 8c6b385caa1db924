#include "commands/analysis.h"

#include "diagnosis/diagnosis.h"
#include "diagnosis/records.h"
#include "records/limits.h"

namespace quorvel {

// Handles analyze_run. Each path answers exactly once: with the argument error, the run's first
// size-limit failure, or the diagnosis as JSON.
void analyze_run(CommandCall call) {
  // The request is moved out of the payload, not copied, and its member there is left null.
  auto request =
      take_argument("analyze_run", "request", call.payload, [](Json value) { return take_analyze_run_request(value); });
  if (!request) {
    call.responder.answer(std::unexpected(request.error()));
    return;
  }
  if (auto valid = validate_native_run(request->run); !valid) {
    call.responder.answer(std::unexpected(valid.error()));
    return;
  }
  call.responder.answer(to_json_text(diagnose_run(std::move(*request))));
}

}  // namespace quorvel
