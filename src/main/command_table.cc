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

// Where a command runs when a shell delivered it. Commands that wait on the
// backend run on a worker, so a slow or silent backend (up to the request
// time-out) never freezes the window. Commands that may work for seconds on a
// large run, or wait for the database while another program writes it, run
// where the shell's main loop does not wait for them. Without a shell they
// run in place.
enum class Away { kBackend, kLongWork };

template <Away away, CommandHandler handler>
void off_main_loop(CommandCall call) {
  std::shared_ptr<ShellHost> host = call.host;
  if (!host) {
    handler(std::move(call));
    return;
  }
  auto task = [call = std::move(call)]() mutable { handler(std::move(call)); };
  if constexpr (away == Away::kBackend) {
    host->spawn(std::move(task));
  } else {
    host->run_long(std::move(task));
  }
}

template <CommandHandler handler>
constexpr CommandHandler backend = off_main_loop<Away::kBackend, handler>;
template <CommandHandler handler>
constexpr CommandHandler long_work = off_main_loop<Away::kLongWork, handler>;

constexpr CommandRow kCommands[] = {
    {"analyze_run", long_work<analyze_run>},
    {"analyze_compare", long_work<analyze_compare>},
    {"import_trace", long_work<import_trace_command>},
    {"list_supported_schemas", list_supported_schemas},
    {"save_imported_run", long_work<save_imported_run>},
    {"get_run_detail", long_work<get_run_detail>},
    {"list_runs", long_work<list_runs>},
    {"delete_run", long_work<delete_run>},
    {"get_device_id", get_device_id},
    {"get_in_app_notifications", backend<get_in_app_notifications>},
    {"ack_notification", backend<ack_notification>},
    {"check_for_updates", backend<check_for_updates>},
    {"record_release_install", backend<record_release_install>},
    {"install_update", install_update},
    {"save_diagnosis_feedback", long_work<save_diagnosis_feedback>},
    {"list_diagnosis_feedback", long_work<list_diagnosis_feedback>},
    {"submit_diagnosis_feedback_remote", backend<submit_diagnosis_feedback_remote>},
};

}  // namespace

std::span<const CommandRow> command_table() { return kCommands; }

}  // namespace quorvel
