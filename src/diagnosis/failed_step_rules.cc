// The failed-step rules: what the first failed step of a failed run says
// about the kind of failure.
#include <string>

#include "diagnosis/candidates.h"
#include "diagnosis/phrases.h"
#include "diagnosis/step_helpers.h"

namespace quorvel {
namespace {

// What the failed step must be, besides naming the rule's keywords.
enum class StepKind {
  kAny,
  kEvidencePhase,   // phase "Retrieve", "Reason" or "Output"
  kReflectionType,  // type text names reflection, validation or judging
  kOutputPhase,     // phase "Output"
};

// One row of the table: a condition on the step, optional keywords, and the fixed label, signal
// templates and explanation that the candidate gets when both conditions hold.
struct FailedStepRule {
  std::string_view key;
  std::int32_t priority;
  StepKind kind;
  phrases::List words;  // the search text must contain one; empty: no keyword needed
  std::string_view confidence;
  RuleText text;  // holes: the step's step_index (-1 when absent), then its type text
};

// Substrings that the failed step's type text must contain for kReflectionType; one match is
// enough.
constexpr std::string_view kReflectionTypes[] = {"reflection", "reflect", "validator",
                                                 "validation", "judge",   "evaluate"};

// Signal templates whose "{}" holes take the values built in failed_step_candidates, in order: the
// step index first, then the type text.
constexpr std::string_view kInvalidJsonSignals[] = {
    "Step {} failed while parsing structured output.", "The error/output contains explicit invalid-JSON indicators.",
    "This usually means the model formatting drifted outside the required JSON shape."};
constexpr std::string_view kSchemaSignals[] = {
    "Step {} failed during validation of structured output.",
    "The error/output contains schema or validation indicators.",
    "Required fields were missing, typed incorrectly, or shaped differently than expected."};
constexpr std::string_view kToolFormatSignals[] = {
    "Step {} contains tool-output format or parsing-failure indicators.",
    "The trace references browser artifacts, malformed structured payloads, or parser/type-mismatch output instead "
    "of normalized tool data.",
    "This is more specific than generic retrieval failure because the output shape broke the run."};
constexpr std::string_view kGroundingSignals[] = {
    "Step {} contains evidence or verification failure indicators.",
    "The output or error suggests unsupported claims, missing evidence, or contradiction with retrieved context.",
    "This usually means the agent answered beyond what its sources could justify."};
constexpr std::string_view kReflectionDependencySignals[] = {
    "Step {} failed in a reflection-style reasoning step.",
    "Error text mentions dependency or constraint resolution problems.",
    "This is a concrete validation failure, not a generic unknown reasoning error."};
constexpr std::string_view kReflectionSignals[] = {
    "Step {} failed in a reflection-style reasoning step.",
    "The failure occurred while the agent was evaluating or validating its own intermediate result.",
    "This is more specific than a generic reasoning failure because the reflection/check stage itself failed."};
// The only templates with two holes, so the drafting signals show both the step index and the
// step's type text.
constexpr std::string_view kDraftingSignals[] = {"Step {} failed in the Output phase.", "Failed step type: {}"};

// Every rule whose kind and keywords match the first failed step adds a candidate, so one step can
// yield several; e.g. a reflection-type step whose text names a dependency produces both
// reflection_dependency_failure (88) and llm_reflection_failure (82), since the latter needs no
// keyword. The list keeps this table order, and each candidate carries its rule's priority, from
// 58 to 92.
constexpr FailedStepRule kFailedStepRules[] = {
    {"invalid_json_response",
     84,
     StepKind::kAny,
     phrases::kInvalidJson,
     "high",
     {"Invalid JSON response", kInvalidJsonSignals,
      "The model returned content that was expected to be JSON, but the response was not valid JSON when the "
      "parser tried to read it."}},
    {"schema_mismatch",
     84,
     StepKind::kAny,
     phrases::kSchemaMismatch,
     "high",
     {"Structured output schema mismatch", kSchemaSignals,
      "The model returned structured data, but it did not match the expected schema or validation contract."}},
    {"tool_output_format_failure",
     89,
     StepKind::kAny,
     phrases::kToolOutputFormat,
     "high",
     {"Tool output format / parsing failure", kToolFormatSignals,
      "The step failed because the tool or browser returned output in an unusable format, such as raw "
      "screenshots, search-page artifacts, or malformed structured payload text."}},
    {"grounding_failure",
     92,
     StepKind::kEvidencePhase,
     phrases::kGrounding,
     "high",
     {"Grounding failure", kGroundingSignals,
      "The run reached a point where the answer or reasoning was not supported by retrieved evidence, or the "
      "model could not verify its claims against available sources."}},
    {"reflection_dependency_failure",
     88,
     StepKind::kReflectionType,
     phrases::kDependency,
     "high",
     {"Reflection failure: unresolved dependency constraints", kReflectionDependencySignals,
      "The run failed during a reflection or validation step because the model could not resolve "
      "dependency-related constraints."}},
    {"llm_reflection_failure",
     82,
     StepKind::kReflectionType,
     {},
     "high",
     {"LLM reflection failure", kReflectionSignals,
      "The run failed during a reflection, validation, or self-check step inside the reasoning phase."}},
    {"response_drafting_failure",
     58,
     StepKind::kOutputPhase,
     phrases::kDrafting,
     "medium",
     {"Response drafting failure", kDraftingSignals,
      "The run reached the answer generation stage but failed while composing the final response."}},
};

// Tests only the step condition; the keyword condition is checked separately in
// failed_step_candidates. The phase tests compare against the kPhase constants, while
// kReflectionType looks at the type text instead of the phase.
bool kind_matches(StepKind kind, std::string_view phase, const StepFacts& facts) {
  switch (kind) {
    case StepKind::kAny: return true;
    case StepKind::kEvidencePhase: return phase == kPhaseRetrieve || phase == kPhaseReason || phase == kPhaseOutput;
    case StepKind::kReflectionType: return facts.type_has_any(kReflectionTypes);
    case StepKind::kOutputPhase: return phase == kPhaseOutput;
  }
  // Reached only when kind holds a value outside the enumerators, for instance one produced by a
  // cast; such a rule never matches.
  return false;
}

}  // namespace

// Looks only at the first failed step, and a run without one gets an empty list. The phase, the
// step label and the hole values are computed once and shared by every matching rule.
std::vector<RootCauseCandidate> failed_step_candidates(const DiagnosisSignals& signals) {
  std::vector<RootCauseCandidate> candidates;
  const NativeStep* step = signals.first_failed();
  if (step == nullptr) return candidates;
  // Indexed without a check: relies on first_failed_step being set whenever first_failed returns a
  // step, with facts holding an entry at that index.
  const StepFacts& facts = signals.facts[*signals.first_failed_step];
  const std::string_view phase = step_phase(step->step_type);
  // A step without step_index shows as "-1", e.g. "Step -1 failed in the Output phase."; the type
  // text fills the second hole, which only the drafting signals have.
  const std::string values[] = {std::to_string(step->step_index.value_or(-1)), facts.type_text};
  for (const FailedStepRule& rule : kFailedStepRules) {
    if (!kind_matches(rule.kind, phase, facts)) continue;
    // An empty keyword list, as llm_reflection_failure has, lets the step condition alone decide.
    if (!rule.words.empty() && !facts.says_any(rule.words)) continue;
    candidates.push_back(make_candidate(rule.key, rule.priority, rule.text, std::string(phase), rule.confidence,
                                        step->step_index, step_label(*step), values));
  }
  return candidates;
}

}  // namespace quorvel
