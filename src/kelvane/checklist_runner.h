// kelvane's whole run: find the scenario files of the workspace, evaluate
// each with the engine, and write the Markdown checklist and the JSON report.
//
// The workspace root is the parent of the working folder. Scenarios are the
// entries of <root>/src/Test/expectations whose names end in
// ".expected.json"; fixtures live in <root>/src/Test/fixtures. Both outputs,
// kelvanelist.md and kelvanelist.json, go to the workspace root, and only
// after every scenario has been evaluated: a failing scenario leaves earlier
// outputs as they were.
#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <vector>

namespace quorvel::kelvane {

// The files a successful run wrote, in writing order (Markdown first).
struct WrittenOutputs {
  std::vector<std::filesystem::path> files;
};

// Runs the checklist as if started in `working_folder` (an absolute path).
// Fails with the first failure in its printed form (kelvane/messages.h):
// "\"missing workspace root\"" when the folder has no parent, the listing,
// reading or writing failure, a scenario file's JSON error, or a scenario's
// own failure. Prints nothing.
[[nodiscard]] std::expected<WrittenOutputs, std::string> run_checklist_in(const std::filesystem::path& working_folder);

// run_checklist_in the process's current working folder.
[[nodiscard]] std::expected<WrittenOutputs, std::string> run_checklist();

}  // namespace quorvel::kelvane
