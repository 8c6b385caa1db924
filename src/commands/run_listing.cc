/*
 * Answers list_runs and delete_run from the run store. Each call builds one Reply and hands it to
 * the responder, and no state is kept between calls.
 */
#include "commands/run_listing.h"

#include "store/run_store.h"

namespace quorvel {
namespace {

Reply list_reply() {
  auto runs = load_run_list();  // the connection is closed before writing
  if (!runs) return std::unexpected(runs.error());
  std::string out;
  write_run_list(*runs, out);
  return out;
}

Reply delete_reply(const CommandPayload& payload) {
  auto run_id = read_argument("delete_run", "runId", payload, read_i64_value);
  if (!run_id) return std::unexpected(run_id.error());
  // Because this check comes before delete_stored_run, ids such as 0 or -5 never reach the store.
  if (*run_id < 1) return std::unexpected(std::string("Run id must be positive"));
  auto deleted = delete_stored_run(*run_id);
  if (!deleted) return std::unexpected(deleted.error());
  return std::string(*deleted ? "true" : "false");
}

}  // namespace

void list_runs(CommandCall call) { call.responder.answer(list_reply()); }

void delete_run(CommandCall call) { call.responder.answer(delete_reply(call.payload)); }

}  // namespace quorvel
