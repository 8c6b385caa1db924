#include "commands/import.h"

#include "ingest/import_trace.h"
#include "ingest/supported_schemas.h"

namespace quorvel {

void import_trace_command(CommandCall call) {
  auto request = take_argument("import_trace", "request", call.payload, read_import_trace_request);
  if (!request) {
    call.responder.answer(std::unexpected(request.error()));
    return;
  }
  std::optional<NativeRun> run;
  call.responder.answer(import_trace(*request, run));
  // The trace and its run are let go of after the answer.
}

void list_supported_schemas(CommandCall call) { call.responder.answer(to_json_text(supported_schemas())); }

}  // namespace quorvel
