// The costs of one diagnosis rating at its largest: reading it from a command
// argument and from stored text (against a bare parse of the same text),
// validating it, which writes it out once to measure it, storing it, and
// listing many stored ratings.
#include <benchmark/benchmark.h>

#include <string>

#include "base/json.h"
#include "feedback/feedback_record.h"
#include "feedback/feedback_store.h"
#include "feedback/feedback_validation.h"
#include "scratch_data_home.h"

namespace quorvel {
namespace {

// A rating with every list full and every text near its limit, escapes and
// non-ASCII letters included: close to the 64 KiB payload limit.
DiagnosisFeedbackInput large_rating() {
  DiagnosisFeedbackInput r;
  r.schema_version = 1;
  r.created_at = "2025-01-02T03:04:05.678Z";
  r.app_version = "0.2.1";
  r.engine_version = "rules-v1";
  r.analysis_mode = "compare";
  r.trace_format = "openinference";
  r.run_ref = {"1234", "1235"};
  std::string note;
  while (note.size() + 24 <= 2048) note += "Line \"one\"\tcafé, 東京.\n";
  r.feedback = {"partly_correct", "Tool failure", note, "medium", FeedbackReviewInput{note, true, "first_name", "Ada"}};
  std::string label;
  while (label.size() + 12 <= 200) label += "Label \\ é\x01 ";
  const std::vector<std::string> labels(16, label);
  r.diagnosis = {"failed", label, "Tool", "high", labels};
  r.recommendation = {"high", labels, labels, labels};
  r.run_shape = {32, 123456, 130000, 98765, 0.0425, 7};
  for (std::int64_t i = 0; i < 32; ++i) {
    r.step_summary.push_back({i, "tool_call_with_a_long_type_name", "error", static_cast<std::uint64_t>(i * 37)});
  }
  return r;
}

void BM_ReadFeedbackArgument(benchmark::State& state) {
  const Json value = parse_json(to_json_text(large_rating())).value();
  for (auto _ : state) benchmark::DoNotOptimize(read_feedback_argument(value));
}
BENCHMARK(BM_ReadFeedbackArgument);

void BM_ParseFeedbackPayload(benchmark::State& state) {
  const std::string text = to_json_text(large_rating());
  for (auto _ : state) benchmark::DoNotOptimize(parse_feedback_payload(text));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ParseFeedbackPayload);

void BM_ParseJsonOfTheSameText(benchmark::State& state) {
  const std::string text = to_json_text(large_rating());
  for (auto _ : state) benchmark::DoNotOptimize(parse_json(text));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ParseJsonOfTheSameText);

void BM_ValidateFeedback(benchmark::State& state) {
  const DiagnosisFeedbackInput record = large_rating();
  if (auto valid = validate_feedback(record); !valid) state.SkipWithError(valid.error().c_str());
  for (auto _ : state) benchmark::DoNotOptimize(validate_feedback(record));
}
BENCHMARK(BM_ValidateFeedback);

void BM_SaveFeedback(benchmark::State& state) {
  ScratchDataHome home;
  const DiagnosisFeedbackInput record = large_rating();
  for (auto _ : state) {
    auto stored = insert_diagnosis_feedback(record);
    if (!stored) state.SkipWithError(stored.error().c_str());
  }
}
BENCHMARK(BM_SaveFeedback)->Unit(benchmark::kMillisecond);

// Listing decrypts and reads every row's payload in full.
void BM_ListFeedback(benchmark::State& state) {
  ScratchDataHome home;
  const DiagnosisFeedbackInput record = large_rating();
  for (std::int64_t i = 0; i < state.range(0); ++i) {
    if (auto stored = insert_diagnosis_feedback(record); !stored) state.SkipWithError(stored.error().c_str());
  }
  for (auto _ : state) {
    auto rows = load_diagnosis_feedback_list(std::nullopt);
    if (!rows || rows->size() != static_cast<std::size_t>(state.range(0))) state.SkipWithError("listing failed");
  }
}
BENCHMARK(BM_ListFeedback)->Arg(500)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quorvel
