/*
 * Answers the four run commands from the run store: save, detail, list and delete. Each reply
 * builder reads its argument, checks it, makes one store call and returns either JSON text or the
 * first message met.
 */
#include "commands/runs.h"

#include "store/run_store.h"
#include "store/save_run_request.h"

namespace quorvel {
namespace {

constexpr std::string_view kSaveCommand = "save_imported_run";
constexpr std::string_view kDetailCommand = "get_run_detail";

// The payload is taken without const so take_argument can take the request value out of it.
Reply save_reply(CommandPayload& payload) {
  auto request =
      take_argument(kSaveCommand, "request", payload, [](Json value) { return take_save_run_request(value); });
  if (!request) return std::unexpected(request.error());
  if (auto checked = check_save_run_request(*request); !checked) return std::unexpected(checked.error());
  RunValues& run = *request;
  run.raw_payload_text = kept_raw_payload(*request);
  // The steps are moved into the insert, so `request` must not be read after this call.
  return insert_run_with_steps_text(run, std::move(request->steps));
}

Reply detail_reply(const CommandPayload& payload) {
  auto run_id = read_argument(kDetailCommand, "runId", payload, read_i64_value);
  if (!run_id) return std::unexpected(run_id.error());
  // The rule is the same as for delete: 0 and negative ids are refused without a store call.
  if (*run_id <= 0) return std::unexpected(std::string("Run id must be positive"));
  return load_run_detail_text(*run_id);
}

Reply list_reply() {
  auto runs = load_run_list();  // the connection is closed before writing
  if (!runs) return std::unexpected(runs.error());
  return to_json_text(*runs);
}

Reply delete_reply(const CommandPayload& payload) {
  auto run_id = read_argument("delete_run", "runId", payload, read_i64_value);
  if (!run_id) return std::unexpected(run_id.error());
  if (*run_id < 1) return std::unexpected(std::string("Run id must be positive"));
  auto deleted = delete_stored_run(*run_id);
  if (!deleted) return std::unexpected(deleted.error());
  return std::string(*deleted ? "true" : "false");
}

}  // namespace

void save_imported_run(CommandCall call) { call.responder.answer(save_reply(call.payload)); }

void get_run_detail(CommandCall call) { call.responder.answer(detail_reply(call.payload)); }

void list_runs(CommandCall call) { call.responder.answer(list_reply()); }

void delete_run(CommandCall call) { call.responder.answer(delete_reply(call.payload)); }

}  // namespace quorvel
