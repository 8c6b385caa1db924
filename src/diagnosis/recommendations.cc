/*
 * Turns a diagnosed primary root cause into a Recommendation by looking up its label in one of two
 * static advice tables. kCatalogue serves build_recommendation, and kHealthyGuidance serves
 * healthy_run_guidance, whose titles include "Healthy run" and several "Recovered" cases. Lookup
 * is a linear scan comparing the whole label with each entry's title. advise copies the chosen
 * entry's fixed lists into owned strings, drops empty slots, and stamps a heading and severity
 * fixed per entry point. build_recommendation always returns, falling back to kDefaultAdvice,
 * while healthy_run_guidance returns nothing for a label it does not know.
 */
#include "diagnosis/recommendations.h"

#include <array>
#include <string_view>

namespace quorvel {
namespace {

// One entry of advice: up to three texts per list, unused places left empty.
struct Advice {
  // Compared with RootCause::label by find_advice. A label that differs in any character, case or
  // spacing included, finds no entry.
  std::string_view title;
  // Capacity is fixed at three. An entry with fewer texts leaves the remaining slots as empty
  // string_views, which texts() drops, and a fourth text would need a larger array.
  std::array<std::string_view, 3> actions;
  // Becomes Recommendation::instrumentation_tips once empty slots are dropped.
  std::array<std::string_view, 3> tips;
  // Becomes Recommendation::guardrails. kDefaultAdvice leaves all three slots empty, which gives
  // an empty list.
  std::array<std::string_view, 3> guardrails;
};

// Entries are listed alphabetically by title, but find_advice scans them in order and stops at the
// first equal title, so lookup does not depend on sorting. For example, label "Timeout or stalled
// execution" finds the entry with one action, one tip and one guardrail. A label that no title
// equals gets kDefaultAdvice instead.
constexpr Advice kCatalogue[] = {
    {"Conflicting multi-agent outputs",
     {"Require an arbiter to reconcile conflicting worker outputs before final answer generation.",
      "Record confidence or source priority so conflicting worker claims can be resolved deterministically."},
     {"Log each worker claim and the arbiter decision path for reconciliation."},
     {"Block final output when worker conclusions conflict and arbitration has not succeeded."}},
    {"Context poisoning or incorrect upstream assumption",
     {"Validate resolved entities before downstream lookup or reasoning steps continue.",
      "Require disambiguation when entity resolution is low-confidence or returns multiple plausible matches.",
      "Block final answer generation when validation detects a mismatch between the requested and used entity."},
     {"Log candidate entity matches, confidence, and the final selected entity for each resolution step.",
      "Trace which entity or assumption each downstream retrieval and answer step is grounded on."},
     {"Stop execution when late validation contradicts an earlier entity assumption.",
      "Do not return a user-facing answer if the final grounding entity differs from the requested entity."}},
    {"Duplicate worker delegation",
     {"Deduplicate delegated subtasks before assigning them to additional workers.",
      "Track task keys to prevent redundant worker execution for the same subtask."},
     {"Log delegation task keys and assigned workers so duplicate assignments are visible."},
     {"Block repeated delegation when an identical subtask is already in flight."}},
    {"Fallback after failed customer lookup",
     {"Retry or validate customer lookup before falling back to a default response.",
      "Distinguish customer-specific answers from generic fallback responses when CRM lookup fails."},
     {"Log lookup failures, fallback triggers, and whether slow retrieval contributed to the fallback path."},
     {"Do not claim customer-specific status when the CRM lookup failed and only fallback context is available."}},
    {"Grounding failure",
     {"Require final answers and intermediate reasoning to cite or reference retrieved evidence before they are "
      "accepted.",
      "Switch to a cautious fallback when evidence is weak instead of emitting unsupported claims."},
     {"Log evidence counts, support checks, and contradictions between the answer and retrieved context."},
     {"Block user-facing answers when verification or grounding checks fail."}},
    {"Handoff payload missing required fields",
     {"Validate handoff payloads against required fields before invoking downstream steps.",
      "Populate missing recipient or identity fields before dispatching downstream actions."},
     {"Log expected and received handoff fields at each downstream boundary."},
     {"Stop downstream execution when required handoff payload fields are missing."}},
    {"Invalid JSON response",
     {"Force JSON-only output for this step and remove extra prose, markdown, or commentary.",
      "Add a retry prompt that explicitly asks the model to return valid JSON matching the expected shape."},
     {"Log the exact raw response that failed JSON parsing."},
     {"Reject responses that are not valid JSON before entering downstream parsing logic."}},
    {"LLM reflection failure",
     {"Stabilize the validator or reflection prompt so it can reliably evaluate intermediate results.",
      "Retry reflection with clearer structured inputs when the self-check stage fails."},
     {"Capture the exact structured state handed into reflection and the model output it returned."},
     {"Do not treat a failed self-check stage as a generic success or continue without validation."}},
    {"Memory overwrite / state corruption",
     {"Protect shared state from duplicate writes, overwrites, or conflicting updates.",
      "Introduce versioning or reconciliation checks before accepting state mutations."},
     {"Capture state write history, overwrite events, and conflicting memory entries."},
     {"Block downstream use of state when integrity checks fail."}},
    {"Missing arbiter or reconciliation step",
     {"Insert an explicit arbiter or reconciliation step before emitting the final answer.",
      "Require finalization to verify that all parallel worker outputs were reconciled."},
     {"Track whether a reconciliation step ran after parallel delegation and before final output."},
     {"Prevent final answer generation when parallel worker outputs have not been reconciled."}},
    {"Missing delegated worker result",
     {"Do not allow synthesis to proceed until the delegated worker result is returned or explicitly marked "
      "unavailable.",
      "Validate worker result presence at handoff boundaries before downstream summarization."},
     {"Log worker dispatch, completion, and handoff receipt for each delegated task."},
     {"Abort synthesis when the expected delegated worker payload is missing."}},
    {"Missing required state from prior step",
     {"Validate that required state is present before entering downstream reasoning or action steps.",
      "Persist and pass session or memory state explicitly instead of relying on implicit carry-over."},
     {"Log state reads, writes, and required-state checks at each stage boundary."},
     {"Abort the step early when required state is missing rather than continuing with partial context."}},
    {"Navigation / retrieval loop without progress",
     {"Cap low-yield retrieval attempts and diversify the query before allowing another search iteration.",
      "Switch to clarification or fallback once repeated retrieval attempts stop improving evidence quality."},
     {"Track query similarity, result quality, and progress across repeated retrieval attempts."},
     {"Abort retrieval loops when repeated attempts do not materially improve evidence coverage."}},
    {"Parse failure over noisy artifact",
     {"Validate and sanitize structured payloads before passing them into parse boundaries.",
      "Filter noisy artifact content such as search-page captures or ledger text before parsing final JSON."},
     {"Log raw parse payloads and schema validation failures at the parse boundary."},
     {"Block final parsing when the candidate payload still contains noisy trace or artifact content."}},
    {"Reasoning loop without convergence",
     {"Cap repeated reasoning or search retries and pivot earlier to fallback, clarification, or stop conditions.",
      "Track progress between iterations so the agent can detect when it is repeating itself."},
     {"Log loop markers, query similarity, and progress-made flags across repeated reasoning attempts."},
     {"Abort or escalate when repeated reasoning iterations are not improving grounding or task coverage."}},
    {"Reflection failure: unresolved dependency constraints",
     {"Validate dependency completeness before reflection or validator steps run.",
      "Pass structured dependency state into the reasoning stack instead of relying on implicit context."},
     {"Log missing dependencies and conflicting constraints at the reflection boundary."},
     {"Abort earlier when required constraints are missing rather than letting reflection fail late."}},
    {"Response drafting failure",
     {"Validate final-output prompts and output contracts so the drafting stage receives all required inputs.",
      "Retry or downgrade gracefully when final response composition fails."},
     {"Log prompt inputs, output shape, and failure text for the response-composition step."},
     {"Do not emit partial or malformed final responses as if drafting completed successfully."}},
    {"Retrieval drift / wrong-page navigation",
     {"Validate navigation targets and archive/page identity before treating retrieved content as relevant evidence.",
      "Add route checks that detect when the agent has drifted to the wrong page, date, or archive branch."},
     {"Log requested target identifiers alongside the page or archive actually visited."},
     {"Stop repeated navigation when the retrieved page no longer matches the requested target."}},
    {"Retrieval failure or empty evidence",
     {"Add fallback or retry logic when retrieval returns no results."},
     {"Capture retrieval hit count and relevance score."},
     {"Block confident answers without supporting evidence."}},
    {"Retrieval fallback or generic answer",
     {"Use a clearly marked generic fallback only when retrieval fails, and prompt the user to verify against an "
      "authoritative source.",
      "Differentiate grounded answers from cautious fallback responses in the final output."},
     {"Track retrieval failures and whether the final answer used fallback language instead of grounded evidence."},
     {"Do not present fallback guidance as verified internal policy when retrieval failed."}},
    {"Safety-policy / content-filter failure",
     {"Separate policy/content-filter blocks from normal execution failures so they do not masquerade as parser or "
      "retrieval defects.",
      "Adjust prompts, inputs, or escalation paths when the model is blocked by safety enforcement."},
     {"Log policy identifiers, filter categories, and the exact blocked stage for each safety-enforced failure."},
     {"Stop downstream parsing or recovery flows when the upstream cause is a policy block."}},
    {"Stale memory usage",
     {"Revalidate cached or remembered state against fresher evidence before using it in downstream reasoning.",
      "Expire or refresh memory entries when the task context changes."},
     {"Log memory age, refresh decisions, and source-of-truth overrides."},
     {"Do not let stale cached state override newer verified evidence."}},
    {"Structured output schema mismatch",
     {"Tighten schema instructions so required fields, enums, and nested shapes are explicit.",
      "Validate the response against the target schema before accepting the step as successful."},
     {"Log schema-validation errors with field-level detail."},
     {"Do not continue when required fields are missing or typed incorrectly."}},
    {"Timeout or stalled execution",
     {"Introduce timeout handling and retry logic."},
     {"Track per-step latency and retry attempts."},
     {"Abort execution after repeated timeout failures."}},
    {"Tool failure or misuse",
     {"Validate tool selection and ensure correct tool routing."},
     {"Log tool name, inputs, and outputs for each invocation."},
     {"Prevent invalid tool usage before execution."}},
    {"Tool output format / parsing failure",
     {"Normalize browser and tool output into a clean structured format before downstream parsing or reasoning.",
      "Filter screenshots, OCR traces, and search-page artifacts out of tool payloads before use."},
     {"Capture the raw tool output shape and whether normalization succeeded."},
     {"Block downstream use of tool output when it is still in an artifact-heavy or malformed format."}},
    {"Tool output misinterpretation",
     {"Normalize partial or noisy tool output before downstream logic treats it as complete evidence.",
      "Differentiate incomplete extraction from grounded evidence in retrieval and answer steps."},
     {"Log raw tool output, extraction completeness, and whether downstream steps consumed partial content."},
     {"Block final reasoning when tool output is known to be partial, malformed, or coverage-limited."}},
    {"Unsupported answer after empty retrieval",
     {"Do not produce specific claims when retrieval returns no evidence or merged evidence is empty.",
      "Ground final answers in retrieved evidence or switch to an explicitly cautious unsupported-response template."},
     {"Log evidence counts, confidence style, and whether the final answer was generated without supporting evidence."},
     {"Block confident final answers when retrieval returned zero results or no usable evidence."}},
    {"Worker role mismatch",
     {"Validate worker type selection against task requirements before delegation.",
      "Route document tasks to document-reading workers instead of web-search workers."},
     {"Log expected worker type and actual delegated worker type for each multi-agent assignment."},
     {"Block delegation when the assigned worker lacks the capability required by the task."}},
};
// Searched only by healthy_run_guidance, never by build_recommendation, and no title here also
// appears in kCatalogue. A label found here gets the heading "Healthy run guidance" and severity
// "low".
constexpr Advice kHealthyGuidance[] = {
    {"Healthy run",
     {"Use this run as a baseline for regression comparison."},
     {"Continue capturing metrics for performance comparison."},
     {"Alert when future runs diverge from this pattern."}},
    {"Recovered state issue",
     {"Keep verifying cached or remembered state against a source-of-truth step before final answer generation.",
      "Use this run as a baseline for recovered stale-state scenarios."},
     {"Log memory reads, corrected state keys, and source-of-truth overrides for state-recovery flows."},
     {"Do not trust cached state without verification when a source-of-truth lookup is available."}},
    {"Slow retrieval bottleneck",
     {"Reduce repeated retrieval work or improve retrieval quality so successful runs are less latency-dominated.",
      "Use this run as a baseline for slow-retrieval regressions."},
     {"Track per-step retrieval latency, retrieval count, and evidence quality for successful runs."},
     {"Alert when retrieval steps repeatedly exceed the slow threshold in otherwise successful traces."}},
    {"Recovered timeout after retry",
     {"Keep retry handling in place for transient timeouts and use this run as a baseline for recovered-timeout "
      "scenarios."},
     {"Capture timeout markers, retry attempts, and recovery-success transitions for tool and API steps."},
     {"Escalate when retries stop recovering transient timeouts or when timeout frequency increases."}},
    {"Recovered noisy trace artifact",
     {"Filter noisy trace artifacts before they are treated as real retrieval evidence.",
      "Use this recovered run as a baseline for artifact-recovery regressions."},
     {"Capture artifact type and whether later steps recovered from the noisy retrieval output."},
     {"Avoid promoting search-page captures or ledger text to evidence without normalization."}},
    {"Recovered coordination conflict",
     {"Keep explicit arbitration in place when parallel workers can produce conflicting claims.",
      "Use this run as a baseline for recovered coordination-conflict scenarios."},
     {"Log worker claims, arbiter decisions, and recovered-conflict markers for comparison."},
     {"Do not allow final output when conflicting worker claims have not been reconciled."}},
    {"Silent failure masked as success",
     {"Audit success criteria so skipped or degraded work cannot be reported as a clean success."},
     {"Track skipped steps, silent-failure markers, and degraded outputs in successful traces."},
     {"Require completion checks before a run can be marked successful."}},
    {"Loop-like search without convergence",
     {"Limit repeated low-yield search attempts and pivot earlier when retrieval is not improving.",
      "Use this run as a baseline for degraded-success loop scenarios."},
     {"Capture repeated-search counts, query similarity, and progress markers in successful but degraded runs."},
     {"Do not classify repeated low-progress search behavior as fully healthy success."}},
    {"Partial completion with missing components",
     {"Validate completion by checking for missing components, required sections, and required outputs before "
      "finishing the run."},
     {"Log missing components and partial-completion markers for successful traces."},
     {"Do not treat partial completion as a healthy run."}},
};

// Used when a failure label has no catalogue entry. Its title is never read, because advise takes
// the heading from its caller. The two empty brace pairs give empty tips and guardrails, so the
// result carries a single action and nothing else.
constexpr Advice kDefaultAdvice = {"", {"Add better validation and error handling around critical steps."}, {}, {}};

// Returns a pointer into static storage, valid for the whole program, or nullptr when no title
// equals `title`. Comparing std::string with string_view is exact and case-sensitive, with no
// trimming.
const Advice* find_advice(std::span<const Advice> table, const std::string& title) {
  for (const Advice& advice : table) {
    if (advice.title == title) return &advice;
  }
  return nullptr;
}

// Keeps the nonempty texts in their array order, so {"a", "", ""} gives {"a"}. An empty slot
// placed before a filled one would also be dropped, and the later text kept.
std::vector<std::string> texts(const std::array<std::string_view, 3>& list) {
  std::vector<std::string> out;
  for (std::string_view text : list) {
    // Each kept text is copied into an owned std::string, so the returned vector holds no views
    // into the tables.
    if (!text.empty()) out.emplace_back(text);
  }
  return out;
}

// Shared by both public functions. The heading and severity come from the caller, the summary from
// primary, and the three lists from advice. Nothing from advice.title reaches the result.
Recommendation advise(std::string_view title, std::string_view severity, const RootCause& primary,
                      const Advice& advice) {
  Recommendation r;
  r.title = std::string(title);
  r.severity = std::string(severity);
  // The summary is the root cause's own explanation, not table text, so the same advice entry
  // yields different summaries for different runs.
  r.summary = primary.explanation;
  r.recommended_actions = texts(advice.actions);
  r.instrumentation_tips = texts(advice.tips);
  r.guardrails = texts(advice.guardrails);
  return r;
}

}  // namespace

// Only labels listed in kHealthyGuidance produce guidance; any other label, including every
// kCatalogue title, gives nullopt. For example, label "Recovered timeout after retry" yields
// heading "Healthy run guidance", severity "low", and one action, one tip and one guardrail.
std::optional<Recommendation> healthy_run_guidance(const RootCause& primary) {
  const Advice* advice = find_advice(kHealthyGuidance, primary.label);
  if (advice == nullptr) return std::nullopt;
  return advise("Healthy run guidance", "low", primary, *advice);
}

// Never fails: an unknown label still yields a recommendation with severity "high" and the single
// default action. Secondary causes are not looked up in either table, and each contributes only
// its label.
Recommendation build_recommendation(const RootCause& primary, std::span<const RootCause> secondary) {
  const Advice* advice = find_advice(kCatalogue, primary.label);
  Recommendation r = advise("Suggested fix", "high", primary, advice != nullptr ? *advice : kDefaultAdvice);
  // Labels are appended in the order given, duplicates kept. An empty span leaves
  // secondary_issue_notes as advise left it.
  for (const RootCause& issue : secondary) r.secondary_issue_notes.push_back(issue.label);
  return r;
}

}  // namespace quorvel
