// Comparing two of the largest runs the program accepts: 5,000 steps each,
// with summaries, errors and raw values the signal rules search through. The
// cost is both diagnoses plus the aligned walk and the recommendation.
#include <benchmark/benchmark.h>

#include <string>

#include "base/json.h"
#include "diagnosis/compare/compare_runs.h"
#include "records/run.h"

namespace quorvel {
namespace {

constexpr const char* kTypes[] = {"plan", "retrieval", "tool_call", "llm_reasoning", "final_output"};

// A run of `steps` steps; `failing_step` fails with a timeout when it is
// inside the run.
NativeRun make_run(std::size_t steps, std::size_t failing_step, std::uint64_t duration_shift) {
  NativeRun run;
  run.id = Json("bench");
  run.status = failing_step < steps ? "failed" : "completed";
  run.title = "Refund policy question";
  run.steps.reserve(steps);
  for (std::size_t i = 0; i < steps; ++i) {
    NativeStep step;
    step.id = Json(static_cast<std::uint64_t>(i));
    step.step_index = static_cast<std::int64_t>(i);
    step.step_type = kTypes[i % 5];
    step.display_name = std::string(kTypes[i % 5]) + " #" + std::to_string(i);
    step.summary = "Looked up the refund window for order " + std::to_string(i) + " and noted the result.";
    step.status = i == failing_step ? "failed" : "completed";
    step.duration_ms = 50 + (i * 37 + duration_shift) % 1900;
    if (i == failing_step) step.error_message = "Request timed out after 30000 ms";
    step.raw_input = Json{{"query", "refund window days"}, {"order", i}};
    step.raw_output = Json{{"hits", i % 7}, {"text", std::string(200, 'r') + " café 東京"}};
    step.metadata = Json{{"model", "large-model-2024-06"}, {"prompt_tokens", 400 + i % 90}};
    run.steps.push_back(std::move(step));
  }
  return run;
}

void BM_CompareRuns5000(benchmark::State& state) {
  const NativeRun primary = make_run(5000, 4990, 0);
  const NativeRun compared = make_run(5000, 5000, 11);
  for (auto _ : state) {
    RunComparison comparison = compare_runs(primary, compared);
    benchmark::DoNotOptimize(comparison);
  }
}
BENCHMARK(BM_CompareRuns5000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quorvel
