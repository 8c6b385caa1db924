/*
 * Connects the page's two update commands to the shared backend command runner. Each handler
 * builds a constant BackendCommand naming the command, its request reader, its validator and its
 * backend call. It runs that command on the call's payload and passes the result to the call's
 * responder.
 */
#include "commands/updates/update_commands.h"

#include "backend/release_request.h"
#include "commands/backend_command.h"
#include "updates/update_check.h"

namespace quorvel {
namespace {

// Adapts the release-triple check to the install request by validating only its release part and
// returning that result unchanged.
std::expected<void, std::string> validate_install_request(const RecordReleaseInstallRequest& request) {
  return validate_release_request(request.release);  // deviceIdHash is any text
}

}  // namespace

void check_for_updates(CommandCall call) {
  constexpr BackendCommand<CheckForUpdatesRequest, CheckForUpdatesResponse> kCommand{
      "check_for_updates", read_check_for_updates_request, validate_release_request, fetch_update_check};
  call.responder.answer(run_backend_command(kCommand, call.payload));
}

void record_release_install(CommandCall call) {
  constexpr BackendCommand<RecordReleaseInstallRequest, RecordReleaseInstallResponse> kCommand{
      "record_release_install", read_record_release_install_request, validate_install_request, send_release_install};
  call.responder.answer(run_backend_command(kCommand, call.payload));
}

}  // namespace quorvel
