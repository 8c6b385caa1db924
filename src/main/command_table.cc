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
    {"get_in_app_notifications", get_in_app_notifications},
    {"ack_notification", ack_notification},
    {"check_for_updates", check_for_updates},
    {"record_release_install", record_release_install},
    {"install_update", install_update},
    {"save_diagnosis_feedback", save_diagnosis_feedback},
    {"list_diagnosis_feedback", list_diagnosis_feedback},
    {"submit_diagnosis_feedback_remote", submit_diagnosis_feedback_remote},
};

}  // namespace

std::span<const CommandRow> command_table() { return kCommands; }

}  // namespace quorvel
