/*
 * Tests classify_root_cause and select_primary by turning JSON run fixtures into NativeRun values,
 * extracting signals and comparing the chosen primary cause with an expected one. Expected values
 * are built into a RootCause and serialized with root_cause_json, so every field must match
 * exactly, including signal order and empty optional fields. The cases record which rule each
 * trace triggers and how phase, step index and step label come from the anchoring step. They also
 * fix which run statuses count as success, and how equal-priority candidates are broken by key and
 * then by position.
 */
#include "diagnosis/candidates.h"

#include <gtest/gtest.h>

#include "diagnosis/run_fixture.h"

namespace quorvel {
namespace {

using testing::root_cause_json;
using testing::run_from;

// Test-side mirror of the RootCause fields the cases set; index and step_label fill
// failed_step_index and failed_step_label.
struct Expected {
  std::string label;
  // Empty when the cause has no phase, as in the retrieval failure on a step with no step_type.
  std::optional<std::string> phase;
  std::string confidence;
  std::string explanation;
  // Empty when the anchoring step has no step_index or the rule anchors on no step; a stored 0 is
  // kept, as the generic failure case shows.
  std::optional<std::int64_t> index;
  // Taken in these cases from display_name, else step_type, else the literal "Step"; success-path
  // rules and some retrieval rules leave it empty.
  std::optional<std::string> step_label;
  // Compared in order through the serialized JSON, so a rule emitting the same signals in a
  // different order fails its case.
  std::vector<std::string> signals;
};

// Builds the expected serialized cause so the comparison is on whole JSON text rather than field
// by field.
std::string expected_json(const std::optional<Expected>& e) {
  // An absent Expected serializes as root_cause_json of nullopt, the same form
  // classify_root_cause's empty result takes, so no-cause cases compare like any other.
  if (!e) return root_cause_json(std::nullopt);
  RootCause cause;
  cause.label = e->label;
  cause.phase = e->phase;
  cause.confidence = e->confidence;
  cause.explanation = e->explanation;
  cause.failed_step_index = e->index;
  cause.failed_step_label = e->step_label;
  cause.signals = e->signals;
  return root_cause_json(cause);
}

// rule only labels the case in SCOPED_TRACE output; run is the fixture JSON given to run_from.
struct Case {
  const char* rule;
  const char* run;
  std::optional<Expected> primary;
};

// Runs the full pipeline for each case: parse the fixture, extract signals with the argument 2500,
// classify, serialize, and compare with the expected serialization.
void expect_primaries(std::span<const Case> cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rule);
    NativeRun run = run_from(c.run);
    // Comparing serialized text makes an absent cause and a present one differ in form, not just
    // in content.
    EXPECT_EQ(root_cause_json(classify_root_cause(extract_signals(run, 2500))), expected_json(c.primary));
  }
}

// Shared by the plain timeout case; the retry case expects these two and then a third retry
// signal.
const std::vector<std::string> kTimeoutSignals = {"Failed step contains timeout signal",
                                                  "Execution stopped at a failed step"};

// Failed-run rules report the stored step_type verbatim as phase, even with trailing spaces or
// capitals such as "Tool ". The label falls back from display_name to step_type to "Step". A
// failed step with no step_type gets phase "Unknown". Confidence is fixed per rule, "high" or
// "medium".
TEST(ClassifyRootCauseTest, FailureRulesPointAtTheFirstFailedStep) {
  // Rules are selected by text in the failed step's error_message or summary, by its metadata, or
  // by the run summary. "Blocked by content filter" gives the safety-policy cause. "Stalled; retry
  // queued" gives the timeout cause plus a retry signal. A state_failure or coordination_failure
  // metadata value, or a missing_sections list, picks its own rule. Task keys "t1" and " T1" count
  // as the same delegation, so keys are matched after trimming and ignoring case. Entity-signal
  // context poisoning anchors on the failed validation step, not the earlier low-confidence
  // entity_resolution step. The lookup fallback anchors on the failed crm_lookup step, not the
  // later completed final_output.
  const Case cases[] = {
      {"safety_policy",
       R"({"id":1,"status":"failed","steps":[{"step_index":2,"step_type":"llm","display_name":"Answer",)"
       R"("status":"failed","error_message":"Blocked by content filter"}]})",
       Expected{"Safety-policy / content-filter failure",
                "llm",
                "high",
                "The run was blocked by a model safety policy or content filter rather than by a normal retrieval, "
                "reasoning, or tool failure.",
                2,
                "Answer",
                {"The failed step or broader run payload contains content-filter or policy-violation indicators",
                 "This should be handled separately from generic parser, retrieval, or reasoning failures"}}},
      {"timeout",
       R"({"id":1,"status":"failed","steps":[{"step_type":"tool","status":"failed","error_message":"Request timed out"}]})",
       Expected{"Timeout or stalled execution", "tool", "medium",
                "The run appears to fail because a step timed out or stalled.", std::nullopt, "tool", kTimeoutSignals}},
      {"timeout with a retry",
       R"({"id":1,"status":"failed","steps":[{"step_type":"Tool ","status":"failed","error_message":"Stalled; retry queued"}]})",
       Expected{"Timeout or stalled execution",
                "Tool ",
                "medium",
                "The run appears to fail because a step timed out or stalled.",
                std::nullopt,
                "Tool ",
                {"Failed step contains timeout signal", "Execution stopped at a failed step",
                 "Retry behavior detected around the timeout path"}}},
      {"context_poisoning from the error message alone",
       R"({"id":1,"status":"failed","steps":[{"step_type":"lookup","status":"failed","error_message":"User likely meant another account"}]})",
       Expected{"Context poisoning or incorrect upstream assumption",
                "lookup",
                "high",
                "An early low-confidence or incorrect entity assumption propagated into downstream retrieval, "
                "validation, and final output.",
                std::nullopt,
                "lookup",
                {"Incorrect upstream context propagated into downstream execution"}}},
      {"context_poisoning from entity signals",
       R"({"id":1,"status":"failed","steps":[{"step_type":"entity_resolution","metadata":{"assumption":"Acme Inc","confidence":"low"}},)"
       R"({"step_type":"validation","status":"failed","metadata":{"wrong_entity_used":"Acme Ltd"}}]})",
       Expected{"Context poisoning or incorrect upstream assumption",
                "validation",
                "high",
                "An early low-confidence or incorrect entity assumption propagated into downstream retrieval, "
                "validation, and final output.",
                std::nullopt,
                "validation",
                {"Validation step detected mismatch between requested and used entity",
                 "Earlier low-confidence entity resolution introduced ambiguity"}}},
      {"context_poisoning from the run summary",
       R"({"id":1,"status":"failed","summary":"Wrong entity assumption early on","steps":[{"status":"failed"}]})",
       Expected{"Context poisoning or incorrect upstream assumption",
                "Unknown",
                "high",
                "An early low-confidence or incorrect entity assumption propagated into downstream retrieval, "
                "validation, and final output.",
                std::nullopt,
                "Step",
                {"Incorrect upstream context propagated into downstream execution"}}},
      {"missing_required_state",
       R"({"id":1,"status":"failed","steps":[{"step_type":"reasoning","status":"failed","step_index":1,"error_message":"Missing required state: cart"}]})",
       Expected{"Missing required state from prior step",
                "reasoning",
                "high",
                "A downstream step expected prior state, memory, or session data, but the required state was missing "
                "when execution continued.",
                1,
                "reasoning",
                {"The trace references absent prior-step state or memory",
                 "This is a state-management failure rather than a generic reasoning or handoff issue"}}},
      {"stale_memory",
       R"({"id":1,"status":"failed","steps":[{"step_type":"answer","status":"failed","summary":"Used outdated memory"}]})",
       Expected{"Stale memory usage",
                "answer",
                "high",
                "The run used outdated memory or cached state that no longer matched fresher evidence or the "
                "current task context.",
                std::nullopt,
                "answer",
                {"Older memory or cached state appears to have overridden newer evidence",
                 "This should be treated as a memory freshness problem instead of a generic reasoning failure"}}},
      {"state_corruption",
       R"({"id":1,"status":"failed","steps":[{"step_type":"memory_write","status":"failed","step_index":6,)"
       R"("metadata":{"state_failure":"state_corruption"}}]})",
       Expected{"Memory overwrite / state corruption",
                "memory_write",
                "high",
                "Stored state appears to have been overwritten, duplicated, or corrupted so later steps could not "
                "trust or reconcile it.",
                6,
                "memory_write",
                {"The trace references overwritten state, duplicate writes, or conflicting memory entries",
                 "This is a state integrity issue rather than a generic tool or reasoning failure"}}},
      {"role_mismatch",
       R"({"id":1,"status":"failed","steps":[{"step_type":"delegate","display_name":"Read contract","status":"failed",)"
       R"("metadata":{"expected_worker_type":"reader","actual_worker_type":"browser"}}]})",
       Expected{"Worker role mismatch",
                "delegate",
                "medium",
                "The planner assigned the wrong worker type or tool for the task, so the delegated step could not "
                "access the required resource or document capability.",
                std::nullopt,
                "Read contract",
                {"Delegated worker type does not match the task requirements",
                 "Execution failed because the assigned worker or tool could not perform the needed operation"}}},
      {"parse_failure over an artifact",
       R"({"id":1,"status":"failed","steps":[{"summary":"Updated ledger"},)"
       R"({"step_type":"parse","status":"failed","error_message":"Could not decode payload"}]})",
       Expected{"Parse failure over noisy artifact",
                "parse",
                "high",
                "A structured parse step failed after noisy artifact content contaminated the trace or payload.",
                std::nullopt,
                "parse",
                {"A parse or decode boundary failed while handling structured output",
                 "Earlier noisy artifact content likely polluted the parse boundary"}}},
      {"reasoning_loop",
       R"({"id":1,"status":"failed","steps":[{"step_type":"reasoning","summary":"Repeated reasoning"},)"
       R"({"step_type":"reasoning","status":"failed","error_message":"Max steps exceeded"}]})",
       Expected{"Reasoning loop without convergence",
                "reasoning",
                "high",
                "The run kept re-planning or retrying similar reasoning and search strategies without making enough "
                "progress toward a grounded answer.",
                std::nullopt,
                "reasoning",
                {"Loop-like or no-convergence indicators were detected in reasoning or planning steps",
                 "This is better explained as a reasoning loop than as a generic downstream failure"}}},
      {"conflicting_outputs",
       R"({"id":1,"status":"failed","steps":[{"step_type":"arbiter","status":"failed","metadata":{"coordination_failure":"conflicting_outputs"}}]})",
       Expected{"Conflicting multi-agent outputs",
                "arbiter",
                "high",
                "Parallel workers produced conflicting conclusions and the arbiter could not reconcile them into a "
                "reliable final answer.",
                std::nullopt,
                "arbiter",
                {"Multiple worker outputs disagree on the same question",
                 "Arbitration or reconciliation failed before final answer generation"}}},
      {"missing_arbiter",
       R"({"id":1,"status":"failed","steps":[{"step_type":"synth","status":"failed","error_message":"Parallel worker outputs were never reconciled"}]})",
       Expected{"Missing arbiter or reconciliation step",
                "synth",
                "high",
                "Parallel worker outputs were never reconciled by an arbiter before the final answer was produced.",
                std::nullopt,
                "synth",
                {"Parallel delegation completed without an arbitration step",
                 "Final output was attempted before worker disagreement was reconciled"}}},
      {"missing_worker_result",
       R"({"id":1,"status":"failed","steps":[{"step_type":"synth","status":"failed","error_message":"Delegated worker result missing"}]})",
       Expected{"Missing delegated worker result",
                "synth",
                "high",
                "A planner delegated work to a worker, but the downstream synthesis step proceeded without receiving "
                "the worker result.",
                std::nullopt,
                "synth",
                {"Delegated worker result was missing at synthesis time",
                 "Coordination failed before downstream summarization or finalization"}}},
      {"duplicate_delegation",
       R"({"id":1,"status":"failed","steps":[{"step_type":"planner","metadata":{"task_key":"t1"}},)"
       R"({"step_type":"planner","status":"failed","metadata":{"task_key":" T1"}}]})",
       Expected{"Duplicate worker delegation",
                "planner",
                "medium",
                "The same subtask was delegated multiple times, causing redundant worker execution and wasted "
                "coordination budget.",
                std::nullopt,
                "planner",
                {"The same task key was assigned to multiple workers",
                 "Coordinator detected redundant delegation before completion"}}},
      {"handoff_payload_failure",
       R"({"id":1,"status":"failed","steps":[{"step_type":"send","status":"failed","error_message":"Handoff payload incomplete"}]})",
       Expected{"Handoff payload missing required fields",
                "send",
                "high",
                "An upstream step succeeded, but the downstream step received an incomplete handoff payload and "
                "could not continue.",
                std::nullopt,
                "send",
                {"Downstream step expected required handoff fields that were not present",
                 "Execution failed after a partial but unusable upstream handoff"}}},
      {"partial_completion_failure",
       R"({"id":1,"status":"failed","steps":[{"step_type":"writer","status":"failed","metadata":{"missing_sections":["summary"]}}]})",
       Expected{"Partial completion with missing components",
                "writer",
                "high",
                "Only part of the requested work completed and key sections, outputs, or components were still "
                "missing when execution failed.",
                std::nullopt,
                "writer",
                {"The trace references missing sections, skipped components, or incomplete task coverage",
                 "This should be treated as incomplete execution rather than a generic failure"}}},
      {"silent_failure",
       R"({"id":1,"status":"failed","steps":[{"step_type":"writer","status":"failed","summary":"Sources skipped silently"}]})",
       Expected{"Silent failure masked as success",
                "writer",
                "high",
                "The trace contains success-masked failure signals, where required work was skipped or degraded "
                "before the run was recognized as unsuccessful.",
                std::nullopt,
                "writer",
                {"The trace suggests success-like behavior even though required work was skipped or degraded",
                 "This should be surfaced explicitly instead of collapsing into a generic failure"}}},
      {"failed_lookup_with_fallback",
       R"({"id":1,"status":"failed","steps":[{"step_type":"crm_lookup","status":"failed","error_message":"Customer not found"},)"
       R"({"step_type":"final_output","status":"completed","summary":"Default response sent"}]})",
       Expected{"Fallback after failed customer lookup",
                "crm_lookup",
                "medium",
                "A customer lookup failed after a slow retrieval step, and the run fell back to a default answer "
                "instead of grounded customer data.",
                std::nullopt,
                "crm_lookup",
                {"Customer lookup failed after retrieval produced only partial support",
                 "Final output used a fallback response instead of confirmed customer state"}}},
      {"tool_failure",
       R"({"id":1,"status":"failed","steps":[{"step_type":"tool_call","status":"failed","error_message":"HTTP 500"}]})",
       Expected{"Tool failure or misuse",
                "tool_call",
                "medium",
                "The run appears to fail around a tool invocation or tool result handling.",
                std::nullopt,
                "tool_call",
                {"Failure occurs in tool-related step", "Tool path likely broke execution"}}},
      {"generic_failure",
       R"({"id":1,"status":"failed","steps":[{"step_type":"step","status":"failed","error_message":"boom","step_index":0}]})",
       Expected{"Run failure during execution",
                "step",
                "medium",
                "The run stopped at a failed step before reaching a healthy completion path.",
                0,
                "step",
                {"At least one step has failed status", "Execution did not complete successfully"}}},
      {"generic_failure outranks healthy_run in a completed run",
       R"({"id":1,"status":"completed","steps":[{"status":"failed"}]})",
       Expected{"Run failure during execution",
                "Unknown",
                "medium",
                "The run stopped at a failed step before reaching a healthy completion path.",
                std::nullopt,
                "Step",
                {"At least one step has failed status", "Execution did not complete successfully"}}},
      {"no failed step and no flag: no root cause", R"({"id":1,"status":"failed","steps":[{"step_type":"llm"}]})",
       std::nullopt},
      {"a status of succeeded is not success-like", R"({"id":1,"status":"succeeded","steps":[]})", std::nullopt},
  };
  // The generic failure case with a "completed" status shows a failed step outranking the
  // healthy-run rule. The last two cases expect no cause: a failed run whose only step lacks
  // failed status and signal text, and a "succeeded" run with no steps, which is not read as
  // success, so healthy_run does not apply.
  expect_primaries(cases);
}

// Retrieval and output rules fire without any failed step. Most report the fixed phase "retrieve"
// and take index and label from a later step that fits as an anchor, leaving both empty when none
// does.
TEST(ClassifyRootCauseTest, RetrievalAndOutputRules) {
  // tool_output_misinterpretation leaves index and label empty alone, but takes 9 and "Output"
  // once an Output step follows. wrong_page_navigation anchors on the browse step with index 5.
  // The navigation loop takes "search" from the first search step, whose missing step_index leaves
  // the index empty although the second has 1. generic_fallback takes 0 and "Lookup".
  // unsupported_after_empty_retrieval instead reports its anchor's own type "final_output" as
  // phase, with display_name "Answer" as label.
  const Case cases[] = {
      {"unsupported_after_empty_retrieval",
       R"({"id":1,"status":"failed","steps":[{"step_type":"retrieve","summary":"No results"},)"
       R"({"step_index":1,"step_type":"final_output","display_name":"Answer","summary":"Refunds are 30 percent"}]})",
       Expected{"Unsupported answer after empty retrieval",
                "final_output",
                "high",
                "Retrieval returned no usable evidence, but the run still produced a confident unsupported answer.",
                1,
                "Answer",
                {"Retrieval or evidence merge produced no usable evidence",
                 "Final answer remained specific or confident despite missing evidence"}}},
      {"tool_output_misinterpretation without an anchor",
       R"({"id":1,"status":"failed","steps":[{"step_type":"llm","summary":"Partial coverage only"}]})",
       Expected{"Tool output misinterpretation",
                "retrieve",
                "high",
                "The run relied on partial or incomplete tool output and treated it as if it were complete evidence "
                "coverage.",
                std::nullopt,
                std::nullopt,
                {"The trace references partial coverage, incomplete extraction, or malformed tool output",
                 "Downstream logic interpreted the tool output as complete evidence"}}},
      {"tool_output_misinterpretation anchored on an output step",
       R"({"id":1,"status":"failed","steps":[{"step_type":"llm","summary":"Partial coverage only"},)"
       R"({"step_index":9,"step_type":"Output"}]})",
       Expected{"Tool output misinterpretation",
                "retrieve",
                "high",
                "The run relied on partial or incomplete tool output and treated it as if it were complete evidence "
                "coverage.",
                9,
                "Output",
                {"The trace references partial coverage, incomplete extraction, or malformed tool output",
                 "Downstream logic interpreted the tool output as complete evidence"}}},
      {"wrong_page_navigation",
       R"({"id":1,"status":"failed","steps":[{"step_type":"llm","summary":"Wrong-year navigation drift"},)"
       R"({"step_index":5,"step_type":"browse","summary":"Opened the Archive"}]})",
       Expected{"Retrieval drift / wrong-page navigation",
                "retrieve",
                "high",
                "The run drifted onto the wrong page or archive target during navigation, so retrieval kept "
                "grounding on the wrong destination.",
                5,
                "browse",
                {"Retrieval/navigation text contains wrong-page or archive-drift indicators",
                 "The failure is caused by navigation drift rather than a pure retrieval outage"}}},
      {"navigation_loop_without_progress",
       R"({"id":1,"status":"failed","steps":[{"step_type":"search","summary":"No relevant results"},)"
       R"({"step_type":"search","step_index":1,"summary":"Not enough progress"}]})",
       Expected{"Navigation / retrieval loop without progress",
                "retrieve",
                "high",
                "The run repeatedly searched or navigated through similar retrieval targets without making "
                "meaningful progress toward evidence.",
                std::nullopt,
                "search",
                {"Repeated low-yield retrieval/search attempts were detected",
                 "The retrieval path showed low progress instead of converging on useful evidence"}}},
      {"generic_fallback",
       R"({"id":1,"status":"failed","steps":[{"step_type":"Lookup","step_index":0},)"
       R"({"step_type":"final_output","summary":"Could not verify; ask the HR team"}]})",
       Expected{"Retrieval fallback or generic answer",
                "retrieve",
                "medium",
                "Retrieval failed or returned weak evidence, so the run fell back to a cautious generic answer "
                "instead of grounded specifics.",
                0,
                "Lookup",
                {"Retrieval failed or returned weak evidence",
                 "Final answer used generic fallback language rather than grounded details"}}},
      {"generic_retrieval_failure keeps the stored type as phase",
       R"({"id":1,"status":"failed","steps":[{"step_type":" Vector_Retrieve ","status":"failed","error_message":"Index unavailable","step_index":3}]})",
       Expected{"Retrieval failure or empty evidence",
                " Vector_Retrieve ",
                "medium",
                "The run appears to fail after retrieval returned weak or empty evidence.",
                3,
                " Vector_Retrieve ",
                {"Failure occurs in retrieval-related step", "Evidence quality appears low or empty"}}},
      {"generic_retrieval_failure without a step type",
       R"({"id":1,"status":"failed","steps":[{"status":"failed","error_message":"Nothing found"}]})",
       Expected{"Retrieval failure or empty evidence",
                std::nullopt,
                "medium",
                "The run appears to fail after retrieval returned weak or empty evidence.",
                std::nullopt,
                "Step",
                {"Failure occurs in retrieval-related step", "Evidence quality appears low or empty"}}},
      {"tool_output_misinterpretation_failure wins the tie on its longer key",
       R"({"id":1,"status":"failed","steps":[{"step_type":"extract","status":"failed","error_message":"Partial coverage of the report"}]})",
       Expected{"Tool output misinterpretation",
                "extract",
                "high",
                "The run relied on partial or malformed tool output and then misinterpreted that output as if it "
                "were complete evidence or a valid payload.",
                std::nullopt,
                "extract",
                {"The trace contains partial coverage or malformed tool output indicators",
                 "The failure is caused by output-shape misinterpretation, not just source unavailability"}}},
      {"coordination flags keep the retrieval rules out",
       R"({"id":1,"status":"failed","steps":[{"step_type":"llm","summary":"Partial coverage; handoff payload lost"}]})",
       std::nullopt},
  };
  // generic_retrieval_failure keeps " Vector_Retrieve " verbatim as phase and label; with no step
  // type its phase is empty and its label falls back to "Step". "Partial coverage" in a failed
  // extract step goes to tool_output_misinterpretation_failure, whose key extends
  // tool_output_misinterpretation and so compares greater. Partial coverage mentioned together
  // with a handoff payload in one summary yields no cause.
  expect_primaries(cases);
}

// Failed-step rules report a capitalized phase category ("Other", "Reason", "Retrieve", "Output")
// instead of the stored type. Their first signal embeds the step index, written as -1 when
// step_index is absent, as in "Step -1 failed during validation of structured output."
TEST(ClassifyRootCauseTest, FailedStepRules) {
  // A JSON parse error that also mentions schema validation goes to schema_mismatch, whose key is
  // greater than invalid_json_response at equal priority. "hallucinated" in a step of type "step"
  // falls back to the generic failure, while the grounding rule fires for a final_answer step. A
  // Judge step labelled "Self check" uses the display name. The drafting case keeps " Draft_Output
  // " verbatim as label but writes it trimmed and lowercased in the second signal.
  const Case cases[] = {
      {"invalid_json_response",
       R"({"id":1,"status":"failed","steps":[{"step_index":3,"step_type":"llm_call","status":"failed","error_message":"JSONDecodeError: Expecting value"}]})",
       Expected{"Invalid JSON response",
                "Other",
                "high",
                "The model returned content that was expected to be JSON, but the response was not valid JSON when "
                "the parser tried to read it.",
                3,
                "llm_call",
                {"Step 3 failed while parsing structured output.",
                 "The error/output contains explicit invalid-JSON indicators.",
                 "This usually means the model formatting drifted outside the required JSON shape."}}},
      {"schema_mismatch wins the tie with invalid_json_response",
       R"({"id":1,"status":"failed","steps":[{"step_type":"model","status":"failed","error_message":"JSON parse error: schema validation failed"}]})",
       Expected{"Structured output schema mismatch",
                "Reason",
                "high",
                "The model returned structured data, but it did not match the expected schema or validation "
                "contract.",
                std::nullopt,
                "model",
                {"Step -1 failed during validation of structured output.",
                 "The error/output contains schema or validation indicators.",
                 "Required fields were missing, typed incorrectly, or shaped differently than expected."}}},
      {"tool_output_format_failure",
       R"({"id":1,"status":"failed","steps":[{"step_type":"browser_tool","status":"failed","step_index":1,"error_message":"Got a raw browser artifact"}]})",
       Expected{"Tool output format / parsing failure",
                "Retrieve",
                "high",
                "The step failed because the tool or browser returned output in an unusable format, such as raw "
                "screenshots, search-page artifacts, or malformed structured payload text.",
                1,
                "browser_tool",
                {"Step 1 contains tool-output format or parsing-failure indicators.",
                 "The trace references browser artifacts, malformed structured payloads, or parser/type-mismatch "
                 "output instead of normalized tool data.",
                 "This is more specific than generic retrieval failure because the output shape broke the run."}}},
      {"grounding_failure",
       R"({"id":1,"status":"failed","steps":[{"step_type":"final_answer","status":"failed","step_index":4,"error_message":"Claim not grounded in sources"}]})",
       Expected{"Grounding failure",
                "Output",
                "high",
                "The run reached a point where the answer or reasoning was not supported by retrieved evidence, or "
                "the model could not verify its claims against available sources.",
                4,
                "final_answer",
                {"Step 4 contains evidence or verification failure indicators.",
                 "The output or error suggests unsupported claims, missing evidence, or contradiction with retrieved "
                 "context.",
                 "This usually means the agent answered beyond what its sources could justify."}}},
      {"grounding needs an evidence phase",
       R"({"id":1,"status":"failed","steps":[{"step_type":"step","status":"failed","error_message":"hallucinated"}]})",
       Expected{"Run failure during execution",
                "step",
                "medium",
                "The run stopped at a failed step before reaching a healthy completion path.",
                std::nullopt,
                "step",
                {"At least one step has failed status", "Execution did not complete successfully"}}},
      {"reflection_dependency_failure",
       R"({"id":1,"status":"failed","steps":[{"step_type":"reflection","status":"failed","error_message":"Unresolved dependency on step 2"}]})",
       Expected{"Reflection failure: unresolved dependency constraints",
                "Reason",
                "high",
                "The run failed during a reflection or validation step because the model could not resolve "
                "dependency-related constraints.",
                std::nullopt,
                "reflection",
                {"Step -1 failed in a reflection-style reasoning step.",
                 "Error text mentions dependency or constraint resolution problems.",
                 "This is a concrete validation failure, not a generic unknown reasoning error."}}},
      {"llm_reflection_failure",
       R"({"id":1,"status":"failed","steps":[{"step_type":"Judge","display_name":"Self check","status":"failed","step_index":7,"error_message":"Check failed"}]})",
       Expected{"LLM reflection failure",
                "Reason",
                "high",
                "The run failed during a reflection, validation, or self-check step inside the reasoning phase.",
                7,
                "Self check",
                {"Step 7 failed in a reflection-style reasoning step.",
                 "The failure occurred while the agent was evaluating or validating its own intermediate result.",
                 "This is more specific than a generic reasoning failure because the reflection/check stage itself "
                 "failed."}}},
      {"response_drafting_failure",
       R"({"id":1,"status":"failed","steps":[{"step_type":" Draft_Output ","status":"failed","step_index":4,"error_message":"Could not compose the answer"}]})",
       Expected{"Response drafting failure",
                "Output",
                "medium",
                "The run reached the answer generation stage but failed while composing the final response.",
                4,
                " Draft_Output ",
                {"Step 4 failed in the Output phase.", "Failed step type: draft_output"}}},
  };
  expect_primaries(cases);
}

// Success-path rules apply only when the run status reads as success; "completed", "success",
// "passed" and " COMPLETED " all qualify, the last after trimming and case folding. They leave
// index and label empty and report a capitalized phase.
TEST(ClassifyRootCauseTest, SuccessPathRules) {
  // A timed-out failed tool step followed by a successful tool step in a completed run is a
  // recovered timeout. The unsupported-answer cause is reached from a final raw_output or from the
  // run summary alone. silent_failure and missing_components metadata select their own rules. A
  // failed step with source_of_truth metadata gives a recovered state issue rather than the
  // generic failure or output misinterpretation. Summaries "search again" and "Search again" count
  // as repetition despite their case. Both the 3000 and the 2500 duration_ms steps count as slow,
  // giving the count of 2 in the signal, and a search step counts as retrieval.
  const Case cases[] = {
      {"recovered_timeout_after_retry",
       R"({"id":1,"status":"completed","steps":[{"step_type":"tool","status":"failed","error_message":"timed out"},)"
       R"({"step_type":"tool","status":"success"}]})",
       Expected{"Recovered timeout after retry",
                "Tool",
                "medium",
                "A timeout occurred during execution, but a later retry succeeded and the run completed successfully.",
                std::nullopt,
                std::nullopt,
                {"A failed step contained timeout indicators", "A later retry or follow-up step succeeded",
                 "The final run status remained successful after recovery"}}},
      {"unsupported_after_empty_retrieval_success wins the tie",
       R"({"id":1,"status":"success","steps":[{"step_type":"retrieve","summary":"No results"},)"
       R"({"step_type":"final_output","raw_output":"Our policy allows full refunds"}]})",
       Expected{"Unsupported answer after empty retrieval",
                "Output",
                "high",
                "Retrieval returned no usable evidence, but the run still produced a confident unsupported answer.",
                std::nullopt,
                std::nullopt,
                {"Retrieval or evidence merge produced no usable evidence",
                 "Final answer remained specific or confident despite missing evidence"}}},
      {"unsupported answer named by the run summary",
       R"({"id":1,"status":"success","summary":"Specific unsupported answer","steps":[{"step_type":"retrieve","summary":"no results"},)"
       R"({"step_type":"final_output","summary":"Done"}]})",
       Expected{"Unsupported answer after empty retrieval",
                "Output",
                "high",
                "Retrieval returned no usable evidence, but the run still produced a confident unsupported answer.",
                std::nullopt,
                std::nullopt,
                {"Retrieval or evidence merge produced no usable evidence",
                 "Final answer remained specific or confident despite missing evidence"}}},
      {"silent_failure_success", R"({"id":1,"status":"completed","steps":[{"metadata":{"silent_failure":true}}]})",
       Expected{"Silent failure masked as success",
                "Output",
                "high",
                "The run reported a completed outcome, but critical work was skipped, degraded, or never actually "
                "completed before success was emitted.",
                std::nullopt,
                std::nullopt,
                {"The successful trace still contains silent-failure indicators",
                 "This should be surfaced separately from a healthy success baseline"}}},
      {"partial_completion_success",
       R"({"id":1,"status":"completed","steps":[{"metadata":{"missing_components":["chart"]}}]})",
       Expected{"Partial completion with missing components",
                "Output",
                "high",
                "The run completed only part of the requested work and left missing required sections, outputs, or "
                "components unresolved.",
                std::nullopt,
                std::nullopt,
                {"The trace references missing sections, skipped components, or incomplete task coverage despite a "
                 "success-like outcome",
                 "This should not be treated as a fully healthy run"}}},
      {"recovered_coordination_conflict",
       R"({"id":1,"status":"completed","steps":[{"summary":"Arbiter resolved the claims"}]})",
       Expected{"Recovered coordination conflict",
                "Reason",
                "medium",
                "Multiple agent branches conflicted, but an arbiter or coordinator resolved the disagreement and the "
                "run still completed successfully.",
                std::nullopt,
                std::nullopt,
                {"The trace shows conflicting worker outputs followed by an explicit resolution step",
                 "This should be surfaced separately from a completely healthy run"}}},
      {"recovered_state_issue keeps retrieval and failure rules out",
       R"({"id":1,"status":"completed","steps":[{"summary":"Partial coverage"},)"
       R"({"status":"failed","metadata":{"source_of_truth":true}}]})",
       Expected{"Recovered state issue",
                "Output",
                "medium",
                "A stale or cached state value was corrected by a source-of-truth step before the final answer was "
                "produced.",
                std::nullopt,
                std::nullopt,
                {"Cached or remembered state was corrected before final output",
                 "Run completed successfully after state recovery"}}},
      {"loop_like_search_success",
       R"({"id":1,"status":"completed","steps":[{"step_type":"plan","summary":"search again"},{"step_type":"plan","summary":"Search again"}]})",
       Expected{"Loop-like search without convergence",
                "Reason",
                "medium",
                "The run completed, but it repeated similar retrieval or reasoning attempts with little change before "
                "eventually producing an answer.",
                std::nullopt,
                std::nullopt,
                {"Repeated low-yield search or loop-like reasoning signals were detected",
                 "This should be treated as a degraded success, not a clean healthy path"}}},
      {"slow_retrieval_success",
       R"({"id":1,"status":"passed","steps":[{"step_type":"search","duration_ms":3000},{"step_type":"retrieve","duration_ms":2500}]})",
       Expected{"Slow retrieval bottleneck",
                "Retrieve",
                "medium",
                "Multiple retrieval or evidence-gathering steps exceeded the slow threshold, so the run succeeded but "
                "was dominated by retrieval latency.",
                std::nullopt,
                std::nullopt,
                {"2 retrieval or lookup steps exceeded the slow threshold",
                 "This indicates degraded-but-successful behavior rather than a fully healthy completion"}}},
      {"recovered_noisy_artifact",
       R"({"id":1,"status":"completed","steps":[{"step_type":"retrieve","status":"failed","summary":"Search page artifact"},)"
       R"({"step_type":"final_output","status":"completed"}]})",
       Expected{"Recovered noisy trace artifact",
                "Output",
                "medium",
                "A noisy retrieval artifact appeared in the trace, but the run recovered and still completed "
                "successfully.",
                std::nullopt,
                std::nullopt,
                {"A retrieval step captured noisy artifact content",
                 "Later steps still produced a successful final output"}}},
      {"healthy_run", R"({"id":1,"status":" COMPLETED ","steps":[{"step_type":"llm","summary":"ok","duration_ms":1}]})",
       Expected{"Healthy run",
                "Output",
                "medium",
                "The run completed without an obvious failure signal in this Phase 2 starter engine.",
                std::nullopt,
                std::nullopt,
                {"Run status indicates success"}}},
  };
  // The noisy artifact case recovers because a completed final_output follows the failed retrieve
  // step; the healthy run needs no signal beyond a success status.
  expect_primaries(cases);
}

// Equal priorities go to the lexicographically greater key, and a complete tie goes to the later
// candidate. The direct select_primary checks pin that order without relying on the rules.
TEST(ClassifyRootCauseTest, EqualPrioritiesGoToTheGreaterKey) {
  struct TieCase {
    const char* what;
    const char* error;
    const char* label;
  };
  // Each error text triggers several rules of equal priority, and the expected label belongs to
  // the greatest key. role_mismatch beats missing_arbiter on r over m, and state_corruption beats
  // stale_memory on t over l. missing_required_state beats conflicting_outputs on m over c. The
  // third case puts role_mismatch against every other rule the same text triggers.
  const TieCase cases[] = {
      {"role_mismatch over missing_arbiter", "Missing arbitration; wrong worker role", "Worker role mismatch"},
      {"state_corruption over stale_memory", "Stale memory and memory overwrite",
       "Memory overwrite / state corruption"},
      {"role_mismatch over every other 96", "Conflicting sub-agent outputs, duplicate delegation, role mismatch",
       "Worker role mismatch"},
      {"missing_required_state over conflicting_outputs", "Conflicting sub-agent outputs; missing prior state",
       "Missing required state from prior step"},
  };
  for (const TieCase& c : cases) {
    SCOPED_TRACE(c.what);
    // The run is built directly, not from JSON, with one failed step that has no type, so only the
    // error text selects rules.
    NativeRun run;
    run.status = "failed";
    run.steps.emplace_back();
    run.steps.back().status = "failed";
    run.steps.back().error_message = c.error;
    // Same pipeline as expect_primaries, but only the label is compared, since the other fields
    // are not what these cases are about.
    auto primary = classify_root_cause(extract_signals(run, 2500));
    ASSERT_TRUE(primary);
    EXPECT_EQ(primary->label, c.label);
  }

  // A complete tie goes to the later candidate.
  std::vector<RootCauseCandidate> candidates(2);
  candidates[0].cause.label = "first";
  candidates[0].key = "same";
  candidates[0].priority = 5;
  candidates[1].cause.label = "second";
  candidates[1].key = "same";
  candidates[1].priority = 5;
  // With key and priority both equal, the later element, "second", is expected.
  EXPECT_EQ(select_primary(candidates)->label, "second");
  // Dropping the later candidate to priority 4 makes "first" win, so priority is compared before
  // key and position.
  candidates[1].priority = 4;
  EXPECT_EQ(select_primary(candidates)->label, "first");
  // An empty candidate list yields no primary.
  EXPECT_EQ(select_primary({}), std::nullopt);
}

}  // namespace
}  // namespace quorvel
