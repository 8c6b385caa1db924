#include "commands/analysis.h"

#include "diagnosis/diagnosis.h"
#include "diagnosis/records.h"
#include "records/limits.h"

namespace quorvel {

void analyze_run(CommandCall call) {
  auto request = take_argument("analyze_run", "request", call.payload,
                               [](Json value) { return take_analyze_run_request(value); });
  if (!request) {
    call.responder.answer(std::unexpected(request.error()));
    return;
  }
  if (auto valid = validate_native_run(request->run); !valid) {
    call.responder.answer(std::unexpected(valid.error()));
    return;
  }
  const RunDiagnosis diagnosis = diagnose_run(std::move(*request));
  std::string out;
  write_run_diagnosis(diagnosis, out);
  call.responder.answer(std::move(out));
}

}  // namespace quorvel
