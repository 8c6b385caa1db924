// kelvane's readers: a scenario evaluated against fixture runs, the input
// itself being one of the fixtures, then the checklist written from the row.
//
// The input is JSON text. It is written into a scratch fixtures folder beside
// copies of the project's fixtures as "input.json", then read as a scenario
// (which may name "input.json" or any of the copies) and as a fixture run.
// Neither reader may crash whatever the shapes; the checklist's JSON output
// is JSON text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/json.h"
#include "diagnosis/diagnosis.h"
#include "fuzz_support.h"
#include "kelvane/checklist_output.h"
#include "kelvane/checklist_row.h"
#include "kelvane/fixture_run.h"
#include "kelvane/scenario.h"

using namespace quorvel;
using namespace quorvel::kelvane;
using quorvel::fuzz::require;

namespace {

std::filesystem::path fixtures;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::use_private_data_folder();
  fixtures = std::filesystem::path(std::getenv("XDG_DATA_HOME")) / "fixtures";
  std::filesystem::create_directories(fixtures);
  for (const auto& entry : std::filesystem::directory_iterator(QUORVEL_FIXTURES_DIR)) {
    std::filesystem::copy_file(entry.path(), fixtures / entry.path().filename());
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto text = fuzz::as_text(data, size);
  auto value = parse_json(text);
  if (!value) return 0;
  {
    std::ofstream out(fixtures / "input.json", std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
  }

  if (auto run = load_fixture_run("input.json", *value)) {
    AnalyzeRunRequest request;
    request.run = std::move(*run);
    (void)single_actual_result(diagnose_run(std::move(request)));
  }

  auto row = evaluate_scenario(fixtures / "input.json", *value, fixtures);
  if (!row) {
    require(!row.error().empty(), "a scenario refused without a message");
    return 0;
  }
  std::vector<ChecklistRow> rows{std::move(*row)};
  (void)render_checklist_markdown(rows, count_statuses(rows));
  auto written = parse_json(render_checklist_json(rows));
  require(written.has_value(), "the checklist's JSON output is not JSON text");
  return 0;
}
