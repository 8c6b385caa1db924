// The run store on large inputs: saving and loading a run of 5,000 steps with
// large raw values, and listing 1,000 stored runs. Each benchmark works in a
// fresh temporary data folder.
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "scratch_data_home.h"
#include "store/run_store.h"

namespace quorvel {
namespace {

constexpr std::size_t kSteps = 5000;
constexpr std::size_t kRawBytes = 4096;  // per raw_input and raw_output

// Each step carries two 4 KiB raw strings, so 5,000 steps hold about 5,000 × 8,192 ≈ 39 MiB of raw
// text before metadata.
std::vector<NativeStep> large_steps() {
  // The vector is sized up front and each default step is filled in place.
  std::vector<NativeStep> steps(kSteps);
  for (std::size_t i = 0; i < kSteps; ++i) {
    NativeStep& s = steps[i];
    s.step_index = static_cast<std::int64_t>(i);
    s.step_type = "tool";
    s.display_name = "step " + std::to_string(i);
    s.status = "ok";
    s.duration_ms = 100 + i;
    s.raw_input = Json::object({{"prompt", std::string(kRawBytes, 'p')}, {"n", i}});
    s.raw_output = Json::object({{"text", std::string(kRawBytes, 'o')}});
    s.metadata = Json::object({{"prompt_tokens", 12}, {"completion_tokens", 34}, {"model", "m"}});
  }
  return steps;
}

// The 64 KiB raw payload adds one large run-level value on top of the per-step raw values.
RunValues sample_run() {
  RunValues run;
  run.title = "Benchmark run";
  run.status = "completed";
  run.import_warnings = {"one warning"};
  run.raw_payload_text = std::string(65536, 'r');
  return run;
}

void BM_SaveLargeRun(benchmark::State& state) {
  ScratchDataHome home;
  const std::vector<NativeStep> steps = large_steps();
  const RunValues run = sample_run();
  // Every iteration calls the insert again on the same scratch store, so each timed save works
  // against a database that already holds the earlier runs.
  for (auto _ : state) {
    auto saved = insert_run_with_steps(run, steps);  // includes the read-back
    if (!saved) state.SkipWithError(saved.error().c_str());
    benchmark::DoNotOptimize(saved);
  }
  // Throughput is counted in steps, 5,000 per iteration.
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kSteps));
}
BENCHMARK(BM_SaveLargeRun)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_LoadLargeRun(benchmark::State& state) {
  ScratchDataHome home;
  // The one run is saved before timing starts; if that fails, the benchmark is skipped and returns
  // before the timed loop.
  auto saved = insert_run_with_steps(sample_run(), large_steps());
  if (!saved) {
    state.SkipWithError(saved.error().c_str());
    return;
  }
  for (auto _ : state) {
    // Loading uses the id returned by the save, so it reads back exactly the run written above.
    auto loaded = load_run_detail(saved->run.id);
    if (!loaded) state.SkipWithError(loaded.error().c_str());
    benchmark::DoNotOptimize(loaded);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kSteps));
}
BENCHMARK(BM_LoadLargeRun)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_ListThousandRuns(benchmark::State& state) {
  ScratchDataHome home;
  RunValues run = sample_run();
  run.raw_payload_text = std::string(4096, 'r');  // decrypted by every listing
  for (int i = 0; i < 1000; ++i) {
    // Each run is stored with no steps, so the listing measures run rows alone; setup stops at the
    // first failed insert.
    if (auto saved = insert_run_with_steps(run, {}); !saved) {
      state.SkipWithError(saved.error().c_str());
      return;
    }
  }
  for (auto _ : state) {
    auto runs = load_run_list();
    // Checking for exactly 1,000 rows catches a listing that succeeds but returns fewer runs.
    if (!runs || runs->size() != 1000) state.SkipWithError("listing failed");
    benchmark::DoNotOptimize(runs);
  }
}
BENCHMARK(BM_ListThousandRuns)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quorvel
