#include "commands/analyze_compare.h"

#include <string>

#include "diagnosis/compare/compare_runs.h"
#include "diagnosis/records.h"
#include "records/limits.h"

namespace quorvel {

Reply analyze_compare_reply(const CommandPayload& payload) {
  auto request = read_argument("analyze_compare", "request", payload, read_analyze_compare_request);
  if (!request) return std::unexpected(request.error());
  for (const NativeRun* run : {&request->run_a, &request->run_b}) {
    if (auto valid = validate_native_run(*run); !valid) return std::unexpected(valid.error());
  }
  std::string out;
  write_run_comparison(compare_runs(request->run_a, request->run_b), out);
  return out;
}

void analyze_compare(CommandCall call) { call.responder.answer(analyze_compare_reply(call.payload)); }

}  // namespace quorvel
