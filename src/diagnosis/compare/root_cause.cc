/*
 * Compares two runs' root causes and finds where the runs first part. Each run is diagnosed on its
 * own, and the two labels are reduced to a DiagnosisPair that the explanations quote. The first
 * position where normalised step type or status differs, or where one run runs out of steps, is
 * described per step. When no such position exists, the runs are told apart by final status, then
 * by differing diagnoses, and otherwise get a low-confidence no-divergence result. The divergence
 * labels set here are the strings the recommendation tables match exactly.
 */
#include "diagnosis/compare/root_cause.h"

#include <algorithm>
#include <span>
#include <utility>
#include <vector>

#include "diagnosis/compare/sentence.h"
#include "diagnosis/diagnosis.h"
#include "diagnosis/step_helpers.h"
#include "diagnosis/text.h"
#include "records/step_time.h"

namespace quorvel {
namespace {

// Step types containing any of `substrings` map to `phase`.
struct PhaseGroup {
  std::span<const std::string_view> substrings;
  std::string_view phase;
};
constexpr std::string_view kRetrieveWords[] = {"retriev", "search", "lookup", "browse"};
constexpr std::string_view kToolWords[] = {"tool", "api", "function", "plugin"};
constexpr std::string_view kReasonWords[] = {"reason", "model", "reflect", "plan", "validate"};
constexpr std::string_view kOutputWords[] = {"output", "final", "response", "draft"};
// The first group with any match wins. "tool_search" contains "search", so it is a retrieval step
// even though it also contains "tool".
constexpr PhaseGroup kPhaseGroups[] = {
    {kRetrieveWords, kPhaseRetrieve},
    {kToolWords, kPhaseTool},
    {kReasonWords, kPhaseReason},
    {kOutputWords, kPhaseOutput},
};

// Matched whole, after trimming and lower-casing. "Passed " counts as success, "succeeded" does
// not.
constexpr std::string_view kSuccessStatuses[] = {"passed", "completed", "success"};

constexpr std::string_view kNoPrimaryDiagnosis = "No strong primary diagnosis";
constexpr std::string_view kNoComparedDiagnosis = "No strong compared diagnosis";
// Either word in the lower-cased compared label makes the pair count as resolved, provided the
// primary label lacks "healthy".
constexpr std::string_view kHealthyWords[] = {"healthy", "recovered"};

// Runs whose durations differ by less than this are "broadly as fast".
constexpr std::uint64_t kPathDurationGapMs = 1000;

// The two kinds in which one run has no step where the other continues.
struct EndedKind {
  std::string_view label;
  std::string_view explanation;
  std::string_view signal;
};
// The explanation's hole takes the divergence index, which is the first index missing from the
// compared run.
constexpr EndedKind kComparedEnded = {"Compared run ended earlier",
                                      "Run B has no matching step at index {} while Run A continues.",
                                      "Compared run has no matching step while primary continues."};
constexpr EndedKind kPrimaryEnded = {"Primary run ended earlier",
                                     "Run A has no matching step at index {} while Run B continues.",
                                     "Primary run has no matching step while compared continues."};
constexpr std::string_view kExecutionPath = "Execution path divergence";
constexpr std::string_view kComparedFailed = "Outcome divergence: compared failed where primary succeeded";
constexpr std::string_view kPrimaryFailed = "Outcome divergence: primary failed where compared succeeded";
constexpr std::string_view kOutcomeSameStep = "Outcome divergence at same step";
constexpr std::string_view kFinalStatus = "Different final run status";
constexpr std::string_view kDifferentDiagnoses = "Runs ended with different outcomes";

// Only an absent value becomes "unknown"; a present empty string stays empty.
std::string or_unknown(const std::optional<std::string>& text) { return text.value_or("unknown"); }

// display_name, else step_type, else nothing: unlike step_label there is no
// "Step" fallback.
std::optional<std::string> reference_label(const NativeStep& step) {
  // A present display_name wins even when it is an empty string.
  if (step.display_name) return step.display_name;
  return step.step_type;
}

// The metrics total is used only when both metrics and its total are present; otherwise the step
// durations are summed.
std::uint64_t total_duration(const NativeRun& run) {
  if (run.metrics && run.metrics->total_duration_ms) return *run.metrics->total_duration_ms;
  return summed_step_time(run.steps);
}

// What both diagnoses say, as the explanations quote them.
struct DiagnosisPair {
  // The label, or the "No strong ..." placeholder when the run has no root cause.
  std::string primary_label;   // P
  std::string compared_label;  // C
  bool resolved = false;       // a failing primary against a healthy-looking compared run
  bool both_healthy = false;
};

DiagnosisPair diagnosis_pair(const std::optional<RootCause>& primary, const std::optional<RootCause>& compared) {
  DiagnosisPair pair;
  pair.primary_label = primary ? primary->label : std::string(kNoPrimaryDiagnosis);
  pair.compared_label = compared ? compared->label : std::string(kNoComparedDiagnosis);
  const std::string p = lower_case(pair.primary_label);
  const std::string c = lower_case(pair.compared_label);
  // A missing primary diagnosis counts as not healthy here because the placeholder lacks
  // "healthy". The recommendation's primary_failed check instead needs an actual primary cause or
  // a primary-failed divergence label.
  pair.resolved = contains_any(c, kHealthyWords) && !contains(p, "healthy");
  // Only "healthy" is checked here; "recovered" does not count.
  pair.both_healthy = contains(p, "healthy") && contains(c, "healthy");
  return pair;
}

// The first position at which the runs part, if any.
std::optional<std::size_t> divergence_position(const NativeRun& a, const NativeRun& b) {
  // With steps that agree throughout, runs of 3 and 5 steps return 3, an index only the longer run
  // has. Equal lengths that agree throughout return nullopt.
  const std::size_t aligned = std::min(a.steps.size(), b.steps.size());
  for (std::size_t i = 0; i < aligned; ++i) {
    const NativeStep& x = a.steps[i];
    const NativeStep& y = b.steps[i];
    // Type and status are both normalised, so "Tool" and " tool" agree.
    if (trimmed_lower(x.step_type) != trimmed_lower(y.step_type) ||
        trimmed_lower(x.status) != trimmed_lower(y.status)) {
      return i;
    }
  }
  if (a.steps.size() != b.steps.size()) return aligned;
  return std::nullopt;
}

std::string execution_path_explanation(const std::string& index, const DiagnosisPair& d, const NativeRun& a,
                                       const NativeRun& b) {
  // The resolved wording takes precedence over the duration wording.
  if (d.resolved) {
    return fill_sentence(
        "The runs took different kinds of steps at index {}, which suggests the compared run resolved the primary "
        "failure and completed successfully through a different path. Primary diagnosis: {}. Compared diagnosis: {}.",
        {index, d.primary_label, d.compared_label});
  }
  // The gap is primary minus compared, the opposite sign of performance_delta_ms, and it prefers
  // the metrics totals. Primary 5000 ms against compared 3500 ms gives 1500, which reads "faster
  // by 1500 ms".
  const std::int64_t gap = saturating_difference(total_duration(a), total_duration(b));
  // Both labels must contain "healthy" and the gap must be at least 1000 ms either way. Otherwise
  // the generic path-change sentence is used.
  if (d.both_healthy && magnitude(gap) >= kPathDurationGapMs) {
    return fill_sentence(
        "The runs took different kinds of steps at index {}, but both completed successfully. The compared run "
        "followed a different path and was {} by {} ms. Primary diagnosis: {}. Compared diagnosis: {}.",
        {index, gap < 0 ? "slower" : "faster", std::to_string(magnitude(gap)), d.primary_label, d.compared_label});
  }
  return fill_sentence(
      "The runs took different kinds of steps at index {}, which means the execution path changed. Primary "
      "diagnosis: {}. Compared diagnosis: {}.",
      {index, d.primary_label, d.compared_label});
}

// Fills the divergence fields for the steps of `a` and `b` at position i.
void describe_step_divergence(RootCauseComparison& out, const NativeRun& a, const NativeRun& b, std::size_t i,
                              const DiagnosisPair& d) {
  const std::string index = std::to_string(i);
  // The index and "high" confidence are set for every step-level divergence, whichever branch
  // follows.
  out.divergence_step_index = static_cast<std::int64_t>(i);
  out.confidence = "high";
  // At most one run can lack step i, because divergence_position returns an index past the shorter
  // run only when the lengths differ.
  if (i >= a.steps.size() || i >= b.steps.size()) {
    // One run has no step i: the divergence is the other run's step.
    const bool compared_ended = i >= b.steps.size();
    const EndedKind& kind = compared_ended ? kComparedEnded : kPrimaryEnded;
    const NativeStep& continuing = compared_ended ? a.steps[i] : b.steps[i];
    out.divergence_label = kind.label;
    out.divergence_phase = compare_step_phase(continuing.step_type);
    out.explanation = fill_sentence(kind.explanation, {index});
    out.signals = {std::string(kind.signal)};
    (compared_ended ? out.primary_step_label : out.compared_step_label) = reference_label(continuing);
    return;
  }
  const NativeStep& x = a.steps[i];
  const NativeStep& y = b.steps[i];
  // The phase is always taken from the primary step's type, even when the types differ.
  out.divergence_phase = compare_step_phase(x.step_type);
  out.primary_step_label = reference_label(x);
  out.compared_step_label = reference_label(y);
  if (trimmed_lower(x.step_type) != trimmed_lower(y.step_type)) {
    out.divergence_label = kExecutionPath;
    out.explanation = execution_path_explanation(index, d, a, b);
    out.signals = {fill_sentence("Primary type: {}", {or_unknown(x.step_type)}),
                   fill_sentence("Compared type: {}", {or_unknown(y.step_type)})};
    return;
  }
  const bool primary_succeeded = is_success_status(x.status);
  const bool compared_succeeded = is_success_status(y.status);
  // The label follows the success statuses, not raw equality. "passed" against "failed" gives
  // compared failed. "failed" against "error", and "passed" against "completed", both give the
  // same-step label.
  out.divergence_label = primary_succeeded && !compared_succeeded   ? kComparedFailed
                         : compared_succeeded && !primary_succeeded ? kPrimaryFailed
                                                                    : kOutcomeSameStep;
  const std::string as = or_unknown(x.status);
  const std::string bs = or_unknown(y.status);
  // The resolved sentence is used only when the primary step failed and the diagnosis pair is
  // resolved; every other outcome uses the plain sentence.
  if (out.divergence_label == kPrimaryFailed && d.resolved) {
    out.explanation = fill_sentence(
        "The runs reached the same step type at index {} but ended with different outcomes ({} vs {}). The compared "
        "run resolved the primary failure and completed successfully. Primary diagnosis: {}. Compared diagnosis: {}.",
        {index, as, bs, d.primary_label, d.compared_label});
  } else {
    out.explanation = fill_sentence(
        "The runs reached the same step type at index {} but ended with different outcomes ({} vs {}). Primary "
        "diagnosis: {}. Compared diagnosis: {}.",
        {index, as, bs, d.primary_label, d.compared_label});
  }
  out.signals = {fill_sentence("Primary status: {}", {as}), fill_sentence("Compared status: {}", {bs})};
}

// Fills the divergence fields for runs whose steps all agree.
void describe_run_divergence(RootCauseComparison& out, const NativeRun& a, const NativeRun& b) {
  // "medium" holds for the status and diagnosis branches; only the final fallback lowers it.
  out.confidence = "medium";
  if (trimmed_lower(a.status) != trimmed_lower(b.status)) {
    const std::string as = or_unknown(a.status);
    const std::string bs = or_unknown(b.status);
    out.divergence_label = kFinalStatus;
    out.divergence_phase = kPhaseOutput;
    out.explanation = fill_sentence("The runs complete with different final statuses ({} vs {}).", {as, bs});
    out.signals = {fill_sentence("Primary final status: {}", {as}), fill_sentence("Compared final status: {}", {bs})};
    return;
  }
  // These root causes were stored by compare_root_causes before this call. Describing runs before
  // diagnosing them would leave this branch unreachable.
  const std::optional<RootCause>& p = out.primary_root_cause;
  const std::optional<RootCause>& q = out.compared_root_cause;
  // Both causes must exist and differ. If either is missing, the comparison falls through to the
  // no-divergence result.
  if (p && q && p->label != q->label) {
    out.divergence_label = kDifferentDiagnoses;
    out.divergence_phase = p->phase.value_or(std::string(kPhaseOther));
    out.explanation = "No earlier structural split was found, but the runs ended with different diagnosis patterns.";
    out.signals = {fill_sentence("Primary diagnosis: {}", {p->label}),
                   fill_sentence("Compared diagnosis: {}", {q->label})};
    // Prefers the primary cause's failed step index, then the compared cause's, and may stay
    // empty.
    out.divergence_step_index = p->failed_step_index ? p->failed_step_index : q->failed_step_index;
    out.primary_step_label = p->failed_step_label;
    out.compared_step_label = q->failed_step_label;
    return;
  }
  // Reached when the statuses agree and the diagnoses match or one is absent. Because this label
  // is not in the divergence table, the recommendation uses its fallback row.
  out.divergence_label = kNoDivergenceLabel;
  out.divergence_phase = kPhaseOther;
  out.confidence = "low";
  out.explanation = "The runs remained broadly aligned and no early structural or status split stood out.";
  out.signals = {"No missing-step, type, or status split was detected before the runs converged."};
}

}  // namespace

// An absent type normalises to "", which matches no group and yields the other phase.
std::string_view compare_step_phase(const std::optional<std::string>& step_type) {
  const std::string type = trimmed_lower(step_type);
  for (const PhaseGroup& group : kPhaseGroups) {
    if (contains_any(type, group.substrings)) return group.phase;
  }
  return kPhaseOther;
}

bool is_success_status(const std::optional<std::string>& status) {
  const std::string normalised = trimmed_lower(status);
  return std::find(std::begin(kSuccessStatuses), std::end(kSuccessStatuses), normalised) != std::end(kSuccessStatuses);
}

std::optional<RootCause> diagnose_for_compare(const NativeRun& run) {
  // The run is diagnosed with no second request field, and only the primary root cause is kept.
  return diagnose_run(AnalyzeRunRequest{run, std::nullopt}).primary;
}

RootCauseComparison compare_root_causes(const NativeRun& primary, const NativeRun& compared) {
  RootCauseComparison out;
  // Both diagnoses are stored before the divergence is described, because describe_run_divergence
  // reads them from `out`.
  out.primary_root_cause = diagnose_for_compare(primary);
  out.compared_root_cause = diagnose_for_compare(compared);
  const DiagnosisPair d = diagnosis_pair(out.primary_root_cause, out.compared_root_cause);
  if (auto i = divergence_position(primary, compared)) {
    describe_step_divergence(out, primary, compared, *i, d);
  } else {
    describe_run_divergence(out, primary, compared);
  }
  return out;
}

}  // namespace quorvel
