// The program's command table: every command the page can call, by name.
#include "commands/analysis.h"
#include "commands/analyze_compare.h"
#include "commands/device_id.h"
#include "commands/feedback/diagnosis_feedback.h"
#include "commands/feedback/submit_feedback_remote.h"
#include "commands/import.h"
#include "commands/notifications.h"
#include "commands/runs.h"
#include "commands/updates/install_update.h"
#include "commands/updates/update_commands.h"
#include "main/dispatcher.h"

namespace quorvel {
namespace {

// Runs a command that waits on the backend off the shell's main loop, so a
// slow or silent backend (up to the request time-out) never freezes the
// window. Without a shell it runs in place.
template <CommandHandler handler>
void off_main_loop(CommandCall call) {
  std::shared_ptr<ShellHost> host = call.host;
  if (!host) {
    handler(std::move(call));
    return;
  }
  host->spawn([call = std::move(call)]() mutable { handler(std::move(call)); });
}

constexpr CommandRow kCommands[] = {
    {"analyze_run", analyze_run},
    {"analyze_compare", analyze_compare},
    {"import_trace", import_trace_command},
    {"list_supported_schemas", list_supported_schemas},
    {"save_imported_run", save_imported_run},
    {"get_run_detail", get_run_detail},
    {"list_runs", list_runs},
    {"delete_run", delete_run},
    {"get_device_id", get_device_id},
    {"get_in_app_notifications", off_main_loop<get_in_app_notifications>},
    {"ack_notification", off_main_loop<ack_notification>},
    {"check_for_updates", off_main_loop<check_for_updates>},
    {"record_release_install", off_main_loop<record_release_install>},
    {"install_update", install_update},
    {"save_diagnosis_feedback", save_diagnosis_feedback},
    {"list_diagnosis_feedback", list_diagnosis_feedback},
    {"submit_diagnosis_feedback_remote", off_main_loop<submit_diagnosis_feedback_remote>},
};

}  // namespace

std::span<const CommandRow> command_table() { return kCommands; }

}  // namespace quorvel
