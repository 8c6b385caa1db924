/*
 * Implements the per-run entry point and the outcome word, which reads the primary's label before
 * the run status, so a label naming recovery or fallback outweighs whatever status the run
 * reports.
 */
#include "diagnosis/diagnosis.h"

#include "diagnosis/candidates.h"
#include "diagnosis/recommendations.h"
#include "diagnosis/text.h"

namespace quorvel {
namespace {

// Matched as substrings of the trimmed, lower-cased primary label; degraded words are checked
// first, so a label holding both kinds yields "degraded".
constexpr std::string_view kDegradedWords[] = {"recovered", "fallback", "unsupported answer", "context poisoning"};
constexpr std::string_view kSuccessWords[] = {"healthy", "successful path"};

}  // namespace

RunDiagnosis diagnose_run(AnalyzeRunRequest request) {
  // The request, run included, is owned by this call and released on return.
  const AnalyzeRunOptions options = request.options.value_or(AnalyzeRunOptions{});
  const std::uint64_t threshold = options.slow_threshold_ms.value_or(kDefaultSlowThresholdMs);
  const DiagnosisSignals signals = extract_signals(request.run, threshold);

  RunDiagnosis diagnosis;
  diagnosis.primary = classify_root_cause(signals);
  if (options.include_secondary.value_or(true)) diagnosis.secondary = secondary_issues(signals);
  if (options.include_recommendations.value_or(true) && diagnosis.primary) {
    diagnosis.recommendation = healthy_run_guidance(*diagnosis.primary);
    // Healthy-run guidance takes the place of the catalogue recommendation when it applies; only
    // when it yields none is build_recommendation called with the primary and the secondary list.
    if (!diagnosis.recommendation) {
      diagnosis.recommendation = build_recommendation(*diagnosis.primary, diagnosis.secondary);
    }
  }
  diagnosis.outcome = outcome_word(request.run.status, diagnosis.primary);
  return diagnosis;
}

std::string outcome_word(const std::optional<std::string>& run_status, const std::optional<RootCause>& primary) {
  if (primary) {
    const std::string label = trimmed_lower(primary->label);
    if (!label.empty()) {
      if (contains_any(label, kDegradedWords)) return "degraded";
      if (contains_any(label, kSuccessWords)) return "success";
    }
  }
  // Reached when there is no primary, its label is empty or it has none of the words; a status of
  // " Failed " trims to "failed", while "passed" falls through to "unknown".
  const std::string status = trimmed_lower(run_status);
  if (status == "failed") return "failed";
  if (status == "success" || status == "completed") return "success";
  return "unknown";
}

}  // namespace quorvel
