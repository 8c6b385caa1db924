// diagnose_run on the largest runs the engine accepts: 5,000 steps whose raw
// input, raw output and metadata carry tens of KiB of text each.
#include <benchmark/benchmark.h>

#include <string>

#include "diagnosis/diagnosis.h"

namespace quorvel {
namespace {

// Text of about `bytes` bytes built from trace-like sentences; every tenth
// step carries a few non-ASCII letters so that the full lower-casing runs too.
std::string filler(std::size_t bytes, std::size_t seed) {
  static const char* const kSentences[] = {
      "The Agent Called the Search API with Query \"quarterly revenue by region\" and Received 12 Documents. ",
      "Tool output was Parsed into a Structured Table with Columns Region, Revenue and Growth. ",
      "Planner Selected the Next Action based on the Retrieved Context and the User's Request. ",
      "Model Response Drafted a Summary citing Sources 1, 4 and 7 with Confidence 0.82. ",
  };
  std::string text;
  text.reserve(bytes + 128);
  // The loop starts at index `seed`, so neighbouring seeds begin on different sentences, and it
  // stops only once the size reaches `bytes`, overshooting by up to one sentence plus the accented
  // piece (100 + 21 bytes at most), which the extra 128 reserved bytes absorb.
  for (std::size_t i = seed; text.size() < bytes; ++i) {
    text += kSentences[i % 4];
    // Only texts whose seed is a multiple of ten get the accented piece, and then only after every
    // seventh sentence; because the four fields of step i use seeds i to i+3, a different field
    // carries it as i varies.
    if (seed % 10 == 0 && i % 7 == 0)
      text +=
          "Caf\xc3\x89 \xc3\x9c"
          "BER Stra\xc3\x9f"
          "e. ";
  }
  return text;
}

NativeRun large_run(std::size_t steps, std::size_t field_bytes) {
  static const char* const kTypes[] = {"retrieve", "tool_call", "reasoning", "final_output"};
  NativeRun run;
  run.id = "bench-run";
  run.status = "completed";
  run.summary = "Answered the revenue question from retrieved reports.";
  run.steps.reserve(steps);
  for (std::size_t i = 0; i < steps; ++i) {
    NativeStep step;
    step.id = Json(i);
    step.step_index = static_cast<std::int64_t>(i);
    step.step_type = kTypes[i % 4];
    step.display_name = "Step " + std::to_string(i);
    step.status = "completed";
    step.duration_ms = 100 + (i * 37) % 3000;
    // The summary is a fixed 1 KiB, while the other three fields grow with the benchmark argument;
    // raw_output is a bare string rather than an object.
    step.summary = filler(1024, i);
    step.raw_input = Json::object({{"prompt", filler(field_bytes, i + 1)}, {"temperature", 0.2}});
    step.raw_output = Json(filler(field_bytes, i + 2));
    step.metadata =
        Json::object({{"model", "m-large"}, {"prompt_tokens", 1200 + i}, {"notes", filler(field_bytes, i + 3)}});
    run.steps.push_back(std::move(step));
  }
  return run;
}

void BM_DiagnoseLargeRun(benchmark::State& state) {
  const NativeRun run = large_run(5000, static_cast<std::size_t>(state.range(0)));
  std::size_t bytes = 0;
  // This is a nominal byte count: each summary's real size plus `field_bytes` for each of the
  // three large fields, ignoring sentence overshoot and the JSON keys, so the reported throughput
  // is approximate.
  for (const NativeStep& step : run.steps) {
    bytes += step.summary->size() + 3 * static_cast<std::size_t>(state.range(0));
  }
  for (auto _ : state) {
    // diagnose_run consumes its request by move, so each iteration copies the 5,000-step run
    // afresh with timing paused to keep that copy out of the measurement.
    state.PauseTiming();
    AnalyzeRunRequest request;
    request.run = run;
    state.ResumeTiming();
    RunDiagnosis diagnosis = diagnose_run(std::move(request));
    benchmark::DoNotOptimize(diagnosis);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}
// At 24 KiB the three large fields come to about 5,000 × 72 KiB ≈ 350 MiB of text per run; the
// iteration count is pinned at three.
BENCHMARK(BM_DiagnoseLargeRun)->Arg(8 * 1024)->Arg(24 * 1024)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace quorvel
