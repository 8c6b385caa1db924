/*
 * Drives one checklist run. From the working folder it derives the workspace root, lists the
 * expectations folder and evaluates each scenario file against the fixtures. It then sorts,
 * counts, renders and writes both documents. evaluate_folder returns on the first failure, so
 * nothing is written unless every scenario was read and evaluated. The two documents go to
 * write_output_files in one call, Markdown first.
 */
#include "kelvane/checklist_runner.h"

#include <system_error>

#include "base/utf8.h"
#include "kelvane/checklist_output.h"
#include "kelvane/checklist_row.h"
#include "kelvane/files.h"
#include "kelvane/messages.h"
#include "kelvane/scenario.h"

namespace quorvel::kelvane {
namespace {

constexpr std::string_view kScenarioSuffix = ".expected.json";

std::string path_error(const std::filesystem::path& path, const std::error_code& error) {
  return file_message(path, error.message());
}

// Whether a folder entry is a scenario file: its name is UTF-8 and ends in
// ".expected.json", case included. Folders are not told apart here; reading
// one fails.
bool is_scenario_name(const std::string& file_name) {
  // The UTF-8 test runs first, so a name with invalid bytes is skipped rather than causing a
  // failure.
  return !describe_invalid_utf8(file_name) && file_name.ends_with(kScenarioSuffix);
}

std::expected<std::vector<ChecklistRow>, std::string> evaluate_folder(const std::filesystem::path& expectations,
                                                                      const std::filesystem::path& fixtures) {
  std::vector<ChecklistRow> rows;
  std::error_code error;
  // The error_code form of the iterator turns a missing or unreadable folder into a message
  // instead of an exception.
  std::filesystem::directory_iterator entries(expectations, error);
  if (error) return std::unexpected(path_error(expectations, error));
  // A failed step to the next entry ends the loop with `error` set.
  for (; entries != std::filesystem::directory_iterator(); entries.increment(error)) {
    // The path is rebuilt from the folder and the entry's file name.
    const std::filesystem::path path = expectations / entries->path().filename();
    if (!is_scenario_name(path.filename().string())) continue;
    // Any unreadable or non-JSON scenario file aborts the whole run.
    auto scenario = read_json_file(path);
    if (!scenario) return std::unexpected(scenario.error());
    auto row = evaluate_scenario(path, *scenario, fixtures);
    if (!row) return std::unexpected(row.error());
    rows.push_back(std::move(*row));
  }
  // This catches a failed increment, which ends the loop as if the listing had finished.
  if (error) return std::unexpected(path_error(expectations, error));
  return rows;
}

}  // namespace

std::expected<WrittenOutputs, std::string> run_checklist_in(const std::filesystem::path& working_folder) {
  // A path with no relative part, such as "/", has no parent that could serve as the root.
  if (!working_folder.has_relative_path()) return std::unexpected(own_message("missing workspace root"));
  // For example, the working folder /w/app gives the root /w, with scenarios in
  // /w/src/Test/expectations.
  const std::filesystem::path root = working_folder.parent_path();
  const std::filesystem::path test_folder = root / "src" / "Test";

  auto rows = evaluate_folder(test_folder / "expectations", test_folder / "fixtures");
  if (!rows) return std::unexpected(rows.error());
  // Sorting comes before counting and rendering, so both documents list rows in name order
  // whatever the directory order was.
  sort_rows(*rows);
  const StatusCounts counts = count_statuses(*rows);

  const std::string markdown = render_checklist_markdown(*rows, counts);
  const std::string json = render_checklist_json(*rows);
  WrittenOutputs outputs{{root / "kelvanelist.md", root / "kelvanelist.json"}};
  // The document order matches outputs.files, so the reported paths follow writing order.
  const platform::FileContent documents[] = {{outputs.files[0], markdown}, {outputs.files[1], json}};
  if (auto written = write_output_files(documents); !written) return std::unexpected(written.error());
  return outputs;
}

std::expected<WrittenOutputs, std::string> run_checklist() {
  std::error_code error;
  const std::filesystem::path working_folder = std::filesystem::current_path(error);
  // A failing current_path is reported with the bare system message, not in the file_message form.
  if (error) return std::unexpected(error.message());
  return run_checklist_in(working_folder);
}

}  // namespace quorvel::kelvane
