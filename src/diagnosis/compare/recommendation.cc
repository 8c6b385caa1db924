/*
 * Builds the compare-mode recommendation from two tables of fixed texts and a few computed lines.
 * The divergence label selects one divergence row, falling back to the last row. The compared
 * run's root-cause label may select one root-cause row. The step counts and runtime difference
 * then add impact lines, a latency tip and a test setting. A "resolved" judgement, made from the
 * two root-cause labels and the divergence label, changes the summary wording and appends extra
 * actions, impact lines, notes and test settings. Within each list, entries appear in the order
 * these steps append them.
 */
#include "diagnosis/compare/recommendation.h"

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "diagnosis/compare/sentence.h"
#include "diagnosis/text.h"
#include "records/step_time.h"

namespace quorvel {
namespace {

using Texts = std::span<const std::string_view>;

// Texts appended for a divergence kind; a label matches one of `labels`
// exactly. The last row serves every other label.
struct DivergenceRow {
  // Empty in the fallback row, so that row matches no label and is reached only through
  // divergence_row's fallback.
  Texts labels;
  Texts actions;
  Texts tips;
  // Empty for the diagnosis and fallback rows, which therefore add no guardrails.
  Texts guardrails;
};

// These labels are compared byte for byte with the divergence labels the root-cause comparison
// sets. Any change to either side silently sends that divergence to the fallback row.
constexpr std::string_view kPathLabels[] = {"Execution path divergence"};
constexpr std::string_view kPathActions[] = {
    "Inspect the divergence step or execution branch and compare upstream inputs.",
    "Use the primary run as the control path and isolate the smallest upstream difference that changed routing."};
constexpr std::string_view kPathTips[] = {
    "Capture step-by-step decision markers and route-selection metadata around the divergence point."};
constexpr std::string_view kPathGuardrails[] = {
    "Add validation when a run chooses a different path under similar inputs."};

// Both directions of a run ending early share one set of texts.
constexpr std::string_view kEndedLabels[] = {"Primary run ended earlier", "Compared run ended earlier"};
constexpr std::string_view kEndedActions[] = {
    "Inspect terminal conditions and stop reasons for the run that ended early."};
constexpr std::string_view kEndedTips[] = {
    "Record explicit stop reasons and whether later steps were skipped or never scheduled."};
constexpr std::string_view kEndedGuardrails[] = {
    "Add clearer stop-reason instrumentation when a run ends before expected completion."};

constexpr std::string_view kFinalLabels[] = {"Different final run status"};
constexpr std::string_view kFinalActions[] = {
    "Inspect late-stage status transitions, fallback paths, and finalization logic."};
constexpr std::string_view kFinalTips[] = {"Capture final status reason codes and terminal error markers."};
constexpr std::string_view kFinalGuardrails[] = {"Alert when similar runs finish with different terminal states."};

// All three outcome labels share one row, so the direction of the failure does not change the
// texts chosen here.
constexpr std::string_view kOutcomeLabels[] = {"Outcome divergence at same step",
                                               "Outcome divergence: primary failed where compared succeeded",
                                               "Outcome divergence: compared failed where primary succeeded"};
constexpr std::string_view kOutcomeActions[] = {
    "Inspect input payloads, tool outputs, and state transitions at the first divergent step.",
    "Replay both runs with extra capture at the first status divergence before analyzing downstream symptoms."};
constexpr std::string_view kOutcomeTips[] = {
    "Log status changes, failure categories, and pre/post-step state for both runs."};
constexpr std::string_view kOutcomeGuardrails[] = {
    "Fail fast when the same step produces inconsistent outcomes across similar runs."};

// This row has actions and tips but no guardrails.
constexpr std::string_view kDiagnosisLabels[] = {"Runs ended with different outcomes"};
constexpr std::string_view kDiagnosisActions[] = {
    "Start with the first root-cause difference between the two runs before reviewing later noise.",
    "Use the stronger run as the baseline and compare only the state or evidence needed to explain the diagnosis "
    "split."};
constexpr std::string_view kDiagnosisTips[] = {
    "Capture per-run diagnosis labels, failed-step anchors, and the evidence used to assign them."};

// Texts used for any divergence label not listed in the rows above.
constexpr std::string_view kOtherActions[] = {"Inspect the divergence point and compare upstream inputs."};
constexpr std::string_view kOtherTips[] = {"Capture richer step summaries and step-local diagnostics."};

// Rows are searched in order and the first match wins; no label appears in two rows. The
// label-less row must stay last, because divergence_row returns the last element as the fallback.
constexpr DivergenceRow kDivergenceRows[] = {
    {kPathLabels, kPathActions, kPathTips, kPathGuardrails},
    {kEndedLabels, kEndedActions, kEndedTips, kEndedGuardrails},
    {kFinalLabels, kFinalActions, kFinalTips, kFinalGuardrails},
    {kOutcomeLabels, kOutcomeActions, kOutcomeTips, kOutcomeGuardrails},
    {kDiagnosisLabels, kDiagnosisActions, kDiagnosisTips, {}},
    {{}, kOtherActions, kOtherTips, {}},
};

// Texts appended for the compared run's root cause, matched exactly.
struct RootCauseRow {
  // Compared byte for byte with the compared run's root-cause label only; the primary run's label
  // never selects a row.
  Texts labels;
  Texts actions;
  Texts tips;
  // Appended to suggested_test_config as written, as setting strings.
  Texts test_config;
};

// Two loop labels share one row, which has no tips.
constexpr std::string_view kLoopLabels[] = {"Loop-like search without convergence",
                                            "Navigation / retrieval loop without progress"};
constexpr std::string_view kLoopActions[] = {
    "Cap low-yield retrieval attempts and diversify the query before allowing repeated search iterations."};
// Each string is one setting, appended in this order.
constexpr std::string_view kLoopConfig[] = {"max_retrieval_attempts=2", "query_diversification=enabled"};

constexpr std::string_view kToolParseLabels[] = {"Tool output format / parsing failure"};
constexpr std::string_view kToolParseActions[] = {
    "Compare normalized tool output and raw browser/tool payloads to see where the compared run started consuming "
    "artifact-heavy output."};
constexpr std::string_view kToolParseTips[] = {
    "Log normalization success, artifact markers, and raw payload shape before downstream parsing."};
constexpr std::string_view kToolParseConfig[] = {"capture_raw_tool_output=true"};

constexpr std::string_view kReasoningLoopLabels[] = {"Reasoning loop without convergence"};
constexpr std::string_view kReasoningLoopActions[] = {
    "Introduce loop-progress checks so repeated reasoning can abort or escalate sooner."};
constexpr std::string_view kReasoningLoopConfig[] = {"abort_on_repeated_no_progress=true"};

constexpr std::string_view kSafetyLabels[] = {"Safety-policy / content-filter failure"};
// The safety row contributes only this action: no tips and no settings.
constexpr std::string_view kSafetyActions[] = {
    "Separate safety-enforcement regressions from normal execution failures in compare-mode triage."};

constexpr std::string_view kInvalidJsonLabels[] = {"Invalid JSON response"};
constexpr std::string_view kInvalidJsonActions[] = {
    "Diff the final structured-output prompt and raw model response between runs to find where JSON formatting "
    "drift started."};
constexpr std::string_view kInvalidJsonTips[] = {
    "Capture raw pre-parse responses for both runs and compare wrappers, fences, and trailing prose."};
constexpr std::string_view kInvalidJsonConfig[] = {"log_raw_response_before_parse=true"};

constexpr std::string_view kSchemaLabels[] = {"Structured output schema mismatch"};
constexpr std::string_view kSchemaActions[] = {
    "Compare schema versions, required fields, and prompt contracts between the two runs."};
constexpr std::string_view kSchemaTips[] = {
    "Record field-level validation failures so the compared run can be diffed against the passing shape."};
constexpr std::string_view kSchemaConfig[] = {"field_level_validation_logging=true"};

constexpr std::string_view kGroundingLabels[] = {"Grounding failure"};
constexpr std::string_view kGroundingActions[] = {
    "Compare evidence counts, retrieved passages, and verification checks at the first divergence point."};
constexpr std::string_view kGroundingTips[] = {
    "Record whether each claim in the compared run had explicit supporting evidence."};
constexpr std::string_view kGroundingConfig[] = {"enforce_grounding_checks=true"};

constexpr std::string_view kDependencyLabels[] = {"Reflection failure: unresolved dependency constraints"};
constexpr std::string_view kDependencyActions[] = {
    "Inspect which dependency or prerequisite fields were present in the primary run but missing or contradictory "
    "in the compared run."};
constexpr std::string_view kDependencyTips[] = {
    "Capture structured reflection input state and missing-constraint markers in both runs."};
constexpr std::string_view kDependencyConfig[] = {"capture_reflection_input_state=true"};

constexpr std::string_view kReflectionLabels[] = {"LLM reflection failure"};
constexpr std::string_view kReflectionActions[] = {
    "Diff the reflection-stage prompt, validator inputs, and intermediate state rather than treating it as a "
    "generic reasoning regression."};
constexpr std::string_view kReflectionTips[] = {
    "Log the exact self-check or validator prompt and returned output for both runs."};
constexpr std::string_view kReflectionConfig[] = {"capture_reflection_prompt=true"};

constexpr std::string_view kDraftingLabels[] = {"Response drafting failure"};
constexpr std::string_view kDraftingActions[] = {
    "Compare final-output prompt inputs and response-composition payloads at the divergence step."};
constexpr std::string_view kDraftingTips[] = {
    "Capture output-stage prompt state and final drafting failures separately from upstream reasoning."};
constexpr std::string_view kDraftingConfig[] = {"capture_output_prompt_state=true"};

// There is no fallback row here. An unmatched label, including the "No strong compared root cause"
// placeholder, adds nothing from this table.
constexpr RootCauseRow kRootCauseRows[] = {
    {kLoopLabels, kLoopActions, {}, kLoopConfig},
    {kToolParseLabels, kToolParseActions, kToolParseTips, kToolParseConfig},
    {kReasoningLoopLabels, kReasoningLoopActions, {}, kReasoningLoopConfig},
    {kSafetyLabels, kSafetyActions, {}, {}},
    {kInvalidJsonLabels, kInvalidJsonActions, kInvalidJsonTips, kInvalidJsonConfig},
    {kSchemaLabels, kSchemaActions, kSchemaTips, kSchemaConfig},
    {kGroundingLabels, kGroundingActions, kGroundingTips, kGroundingConfig},
    {kDependencyLabels, kDependencyActions, kDependencyTips, kDependencyConfig},
    {kReflectionLabels, kReflectionActions, kReflectionTips, kReflectionConfig},
    {kDraftingLabels, kDraftingActions, kDraftingTips, kDraftingConfig},
};

constexpr std::string_view kTitle = "Compare-mode suggested fix";
// Used in place of a missing root-cause label, in the summary, the notes and the removed-issue
// lines.
constexpr std::string_view kNoPrimaryRootCause = "No strong primary root cause";
constexpr std::string_view kNoComparedRootCause = "No strong compared root cause";
// Sought as substrings of the lower-cased compared label, so any label containing either word
// looks good.
constexpr std::string_view kGoodWords[] = {"healthy", "recovered"};
// A lower-cased substring of the divergence label. It matches the lower-cased "Outcome divergence:
// primary failed where compared succeeded".
constexpr std::string_view kPrimaryFailedLabelWords = "primary failed where compared succeeded";

// Runtime differences of at least this many ms are worth a latency check.
constexpr std::uint64_t kLatencyThresholdMs = 1000;
// This setting repeats the threshold's value in text and has to be changed together with
// kLatencyThresholdMs.
constexpr std::string_view kLatencyThresholdSetting = "compare_latency_threshold_ms=1000";

// Exact, case-sensitive equality; an empty label list never matches.
bool matches(Texts labels, std::string_view label) {
  for (std::string_view candidate : labels) {
    if (candidate == label) return true;
  }
  return false;
}

// Copies each text into a new string in order; an empty span adds nothing.
void append(std::vector<std::string>& list, Texts texts) {
  for (std::string_view text : texts) list.emplace_back(text);
}

// Returns the first row listing `label`, or the last row when none does, so it never fails.
const DivergenceRow& divergence_row(std::string_view label) {
  for (const DivergenceRow& row : kDivergenceRows) {
    if (matches(row.labels, label)) return row;
  }
  // One element before end() is the last row, the label-less fallback.
  return std::end(kDivergenceRows)[-1];
}

// Returns null when no row lists the label; the caller then adds no root-cause texts.
const RootCauseRow* root_cause_row(std::string_view label) {
  for (const RootCauseRow& row : kRootCauseRows) {
    if (matches(row.labels, label)) return &row;
  }
  return nullptr;
}

}  // namespace

Recommendation build_compare_recommendation(const RootCauseComparison& comparison, const CompareStepStats& stats,
                                            std::int64_t performance_delta_ms) {
  const std::optional<RootCause>& primary = comparison.primary_root_cause;
  // `p` and `c` are quoted in the summary and notes, with the placeholders standing in for an
  // absent cause.
  const std::string p = primary ? primary->label : std::string(kNoPrimaryRootCause);
  const std::string c =
      comparison.compared_root_cause ? comparison.compared_root_cause->label : std::string(kNoComparedRootCause);
  // The step index, when present, is written into the sentence. Index 4 gives "The first
  // meaningful divergence appears at step 4."
  const std::string step_sentence = comparison.divergence_step_index
                                        ? fill_sentence("The first meaningful divergence appears at step {}.",
                                                        {std::to_string(*comparison.divergence_step_index)})
                                        : std::string("A meaningful divergence was detected between the two runs.");
  const bool compared_looks_good = contains_any(lower_case(c), kGoodWords);
  // Primary counts as failed when the divergence label says so, or when a primary cause exists
  // whose label lacks "healthy". With no primary cause and an "Execution path divergence" label,
  // this is false, so the pair cannot be resolved.
  const bool primary_failed = contains(lower_case(comparison.divergence_label), kPrimaryFailedLabelWords) ||
                              (primary && !contains(lower_case(primary->label), "healthy"));
  // Both conditions are needed. For example, a compared label containing "recovered" against a
  // primary label "Grounding failure" is resolved.
  const bool resolved = compared_looks_good && primary_failed;

  Recommendation r;
  // Divergence texts are appended first, so they come before any root-cause texts in each list.
  const DivergenceRow& kind = divergence_row(comparison.divergence_label);
  append(r.recommended_actions, kind.actions);
  append(r.instrumentation_tips, kind.tips);
  append(r.guardrails, kind.guardrails);

  // A placeholder `c` matches no row, so an absent compared cause adds nothing here.
  if (const RootCauseRow* cause = root_cause_row(c)) {
    append(r.recommended_actions, cause->actions);
    append(r.instrumentation_tips, cause->tips);
    append(r.suggested_test_config, cause->test_config);
  }

  // Each mismatch count adds an impact line only when it is nonzero.
  if (stats.status_mismatches > 0) {
    r.estimated_impact.push_back(fill_sentence("{} aligned steps have different statuses between the two runs.",
                                               {std::to_string(stats.status_mismatches)}));
  }
  if (stats.type_mismatches > 0) {
    r.estimated_impact.push_back(fill_sentence("{} aligned steps have different step types between the two runs.",
                                               {std::to_string(stats.type_mismatches)}));
  }
  // The magnitude is tested but the signed value is quoted. A delta of -1500 passes (1500 >= 1000)
  // and reads "differs by -1500 ms". A delta of 999 adds neither the line nor the setting.
  if (magnitude(performance_delta_ms) >= kLatencyThresholdMs) {
    r.estimated_impact.push_back(fill_sentence("Total runtime differs by {} ms between the compared runs.",
                                               {std::to_string(performance_delta_ms)}));
    r.suggested_test_config.emplace_back(kLatencyThresholdSetting);
  }
  // Added only when slower steps strictly outnumber faster ones; a tie adds nothing.
  if (stats.compared_slower_steps > stats.compared_faster_steps) {
    r.instrumentation_tips.emplace_back(
        "Capture per-step latency breakdown for the compared run because it is slower on more aligned steps.");
  }

  // Appended after all divergence, root-cause and statistics entries, so these come last in the
  // actions list and follow the statistics impact lines.
  if (resolved) {
    r.recommended_actions.emplace_back(
        "Use the successful compared run as the control path to show how the failure was resolved and removed.");
    r.estimated_impact.emplace_back("Compared run resolved failure and completed successfully.");
  }

  // Both wordings quote the comparison's explanation, the two labels and the step sentence in that
  // order. Only the resolved wording adds the sentence about the compared run completing.
  r.summary = resolved ? fill_sentence(
                             "{} The compared run completed successfully and appears to have resolved failure "
                             "present in the primary run. Primary diagnosis: {}. Compared diagnosis: {}. {}",
                             {comparison.explanation, p, c, step_sentence})
                       : fill_sentence("{} Primary diagnosis: {}. Compared diagnosis: {}. {}",
                                       {comparison.explanation, p, c, step_sentence});

  // The notes always start with the divergence label and the compared label. The resolved notes
  // follow, in this fixed order.
  r.secondary_issue_notes = {comparison.divergence_label, c};
  if (resolved) {
    r.secondary_issue_notes.emplace_back("resolved failure");
    r.secondary_issue_notes.emplace_back("completed successfully");
    r.secondary_issue_notes.push_back(fill_sentence("removed issue: {}", {p}));
  }

  r.title = std::string(kTitle);
  // Any confidence other than exactly "high" or "medium", including an empty one, becomes "low".
  r.severity =
      comparison.confidence == "high" || comparison.confidence == "medium" ? comparison.confidence : std::string("low");
  // These come after any latency line and setting, so they always close their lists.
  if (resolved) {
    r.estimated_impact.push_back(fill_sentence("Removed issue from primary path: {}", {p}));
    r.suggested_test_config.emplace_back("compare_against_successful_baseline=true");
  }
  return r;
}

}  // namespace quorvel
