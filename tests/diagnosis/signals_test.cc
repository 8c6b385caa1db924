/*
 * Exercises extract_signals, which turns a NativeRun and a slow threshold into a DiagnosisSignals
 * record of boolean flags, positions and counts. It also exercises several step predicates used
 * alongside it. Runs and steps are built from JSON text with run_from and step_from. The flag test
 * reads every boolean through a table of member pointers, so each case states the complete set of
 * flags it expects and fails on any extra one. The other tests check positions, the normalized run
 * status and the slow retrieval count, and call the predicates directly on single steps, step
 * spans or runs.
 */
#include "diagnosis/signals.h"

#include <gtest/gtest.h>

#include <set>

#include "diagnosis/run_fixture.h"

namespace quorvel {
namespace {

using testing::run_from;
using testing::step_from;
using S = DiagnosisSignals;

// Pairs a printable name with a pointer to a bool member of DiagnosisSignals. This lets
// expectations and failure output name flags as strings.
struct NamedFlag {
  std::string_view name;
  bool S::*flag;
};

// A flag left out of this table is never reported by set_flags. An expectation naming such a flag
// could never match, so each flag the tests mention must appear here.
constexpr NamedFlag kFlags[] = {
    {"has_failed_step", &S::has_failed_step},
    {"timeout", &S::timeout},
    {"tool_failure", &S::tool_failure},
    {"retrieval_failure", &S::retrieval_failure},
    {"wrong_entity_evidence", &S::wrong_entity_evidence},
    {"entity_mismatch", &S::entity_mismatch},
    {"low_confidence_entity", &S::low_confidence_entity},
    {"wrong_entity_grounding", &S::wrong_entity_grounding},
    {"retry_seen", &S::retry_seen},
    {"retry_recovered", &S::retry_recovered},
    {"policy_violation", &S::policy_violation},
    {"conflicting_outputs", &S::conflicting_outputs},
    {"missing_arbiter", &S::missing_arbiter},
    {"duplicate_delegation", &S::duplicate_delegation},
    {"missing_worker_result", &S::missing_worker_result},
    {"handoff_payload_failure", &S::handoff_payload_failure},
    {"role_mismatch", &S::role_mismatch},
    {"parse_failure", &S::parse_failure},
    {"has_trace_artifact", &S::has_trace_artifact},
    {"recovered_artifact", &S::recovered_artifact},
    {"recovered_state", &S::recovered_state},
    {"recovered_coordination", &S::recovered_coordination},
    {"empty_retrieval", &S::empty_retrieval},
    {"unsupported_after_empty_retrieval", &S::unsupported_after_empty_retrieval},
    {"generic_fallback", &S::generic_fallback},
    {"failed_lookup_fallback", &S::failed_lookup_fallback},
    {"missing_state", &S::missing_state},
    {"stale_memory", &S::stale_memory},
    {"state_corruption", &S::state_corruption},
    {"reasoning_loop", &S::reasoning_loop},
    {"silent_failure", &S::silent_failure},
    {"partial_completion", &S::partial_completion},
    {"partial_tool_output", &S::partial_tool_output},
    {"wrong_page", &S::wrong_page},
    {"navigation_loop", &S::navigation_loop},
    {"tool_failure_then_reasoning", &S::tool_failure_then_reasoning},
    {"policy_block_with_parse_fallout", &S::policy_block_with_parse_fallout},
    {"entity_ambiguity", &S::entity_ambiguity},
};

// Collects the names of all flags that are true into a sorted set. Comparing sets makes each case
// exact and independent of the order of the table.
std::set<std::string_view> set_flags(const S& s) {
  std::set<std::string_view> names;
  for (const NamedFlag& f : kFlags) {
    if (s.*f.flag) names.insert(f.name);
  }
  return names;
}

// Every case runs with a 2500 ms threshold and expects exactly the listed flags, so each row also
// asserts that all other flags stay false.
TEST(ExtractSignalsTest, EachTestSetsExactlyItsFlags) {
  // what labels the case in SCOPED_TRACE, run is the JSON given to run_from, and flags is the full
  // expected set of names from kFlags.
  struct Case {
    const char* what;
    const char* run;
    std::set<std::string_view> flags;
  };
  // Only statuses such as failed and error count as failures, after trimming and folding case, so
  // failure and failed_retry do not. Timeout and tool failure are judged from the first failed
  // step alone. retry_recovered needs a success-like run status and a later success step, and
  // passed is not enough for either. Substring matching means low inside slow marks low
  // confidence. A policy key such as content_filter counts by its name even when its value is
  // false. An artifact_type key counts even when it is empty.
  const Case cases[] = {
      {"run without steps", R"({"id":1,"status":"completed","steps":[]})", {}},
      {"statuses failure and failed_retry are not failures",
       R"({"id":1,"steps":[{"status":"failure"},{"status":"failed_retry"}]})",
       {}},
      {"timeout words in a later failed step do not count",
       R"({"id":1,"steps":[{"status":"failed","error_message":"boom"},{"status":"failed","error_message":"timed out"}]})",
       {"has_failed_step"}},
      {"timed-out tool step",
       R"({"id":1,"steps":[{"status":" Failed ","step_type":"Tool_Call","error_message":"Deadline exceeded"}]})",
       {"has_failed_step", "timeout", "tool_failure"}},
      {"empty results at the failed step",
       R"({"id":1,"steps":[{"status":"error","step_type":"llm","error_message":"No documents found"}]})",
       {"has_failed_step", "retrieval_failure"}},
      {"retry seen through the compact attempt member",
       R"({"id":1,"steps":[{"metadata":{"attempt":2}}]})",
       {"retry_seen"}},
      {"tool step naming an attempt",
       R"({"id":1,"steps":[{"step_type":"tool","summary":"Attempt 3"}]})",
       {"retry_seen"}},
      {"recovered after a timeout",
       R"({"id":1,"status":"Completed","steps":[{"step_type":"tool","status":"failed","error_message":"timed out"},)"
       R"({"step_type":"tool","status":"success"}]})",
       {"has_failed_step", "timeout", "tool_failure", "retry_recovered"}},
      {"a later passed step is no recovery",
       R"({"id":1,"status":"passed","steps":[{"step_type":"tool","status":"failed","error_message":"timed out"},)"
       R"({"step_type":"tool","status":"passed"}]})",
       {"has_failed_step", "timeout", "tool_failure"}},
      {"recovery needs a success-like run",
       R"({"id":1,"status":"failed","steps":[{"status":"failed","error_message":"timed out"},{"status":"success"}]})",
       {"has_failed_step", "timeout"}},
      {"entity mismatch with low-confidence resolution",
       R"({"id":1,"steps":[{"step_type":"entity_resolution","metadata":{"assumption":"Acme","confidence":" LOW "}},)"
       R"({"step_type":"validation","status":"failed","metadata":{"wrong_entity_used":"Acme Ltd"}}]})",
       {"has_failed_step", "entity_mismatch", "low_confidence_entity", "entity_ambiguity", "wrong_entity_evidence"}},
      {"low inside slow, and requested and best match on a validation step",
       R"({"id":1,"steps":[{"step_type":"resolution","summary":"slow confidence, assumption kept"},)"
       R"({"step_type":"validation","metadata":{"requested_entity":"A","actual_best_match":"A"}}]})",
       {"low_confidence_entity", "entity_mismatch", "wrong_entity_evidence"}},
      {"a role mismatch is also an entity mismatch",
       R"({"id":1,"steps":[{"summary":"Role mismatch between planner and worker"}]})",
       {"entity_mismatch", "role_mismatch"}},
      {"grounding on the wrong entity is no recovery in a failed run",
       R"({"id":1,"status":"failed","steps":[{"metadata":{"wrong_entity_selected":true}}]})",
       {"wrong_entity_grounding"}},
      {"policy member name with parse fallout",
       R"({"id":1,"steps":[{"metadata":{"content_filter":false}},{"error_message":"Invalid JSON"}]})",
       {"policy_violation", "parse_failure", "policy_block_with_parse_fallout"}},
      {"empty artifact type", R"({"id":1,"steps":[{"metadata":{"artifact_type":""}}]})", {"has_trace_artifact"}},
      {"reasoning after a failed tool step, by step index",
       R"({"id":1,"steps":[{"step_type":"planner","step_index":4},{"step_type":"api","status":"failed"},)"
       R"({"step_type":"tool","status":"failed","step_index":3}]})",
       {"has_failed_step", "tool_failure_then_reasoning"}},
      {"a reasoning step without step index never follows",
       R"({"id":1,"steps":[{"step_type":"tool","status":"failed","step_index":3},{"step_type":"reasoning"}]})",
       {"has_failed_step", "tool_failure"}},
      {"coordination failure member in mixed case",
       R"({"id":1,"steps":[{"metadata":{"coordination_failure":" Conflicting_Outputs "}},)"
       R"({"metadata":{"coordination_failure":["missing_arbiter"]}}]})",
       {"conflicting_outputs"}},
      {"coordination texts",
       R"({"id":1,"steps":[{"summary":"Parallel worker claims were never reconciled"},)"
       R"({"summary":"Worker result not returned"}]})",
       {"missing_arbiter", "missing_worker_result"}},
      {"planner task keys repeat up to case and blanks",
       R"({"id":1,"steps":[{"step_type":"planner","metadata":{"task_key":"Find "}},)"
       R"({"step_type":"Planner","metadata":{"task_key":"find"}}]})",
       {"duplicate_delegation"}},
      {"a task key on another step type does not repeat",
       R"({"id":1,"steps":[{"step_type":"planner","metadata":{"task_key":"find"}},)"
       R"({"step_type":"worker","metadata":{"task_key":"find"}}]})",
       {}},
      {"email handoff with equal field lists",
       R"({"id":1,"steps":[{"step_type":"send_email","metadata":{"expected_fields":["to"],"received_fields":["to"]}}]})",
       {"handoff_payload_failure"}},
      {"worker types differ",
       R"({"id":1,"steps":[{"metadata":{"expected_worker_type":"Reader","actual_worker_type":" crawler"}}]})",
       {"role_mismatch"}},
      {"state failures by member",
       R"({"id":1,"steps":[{"metadata":{"state_failure":"Missing_Required_State"}},)"
       R"({"metadata":{"state_failure":"stale_memory"}},{"summary":"Duplicate writes to the ledger"}]})",
       {"missing_state", "stale_memory", "state_corruption", "has_trace_artifact"}},
      {"resolved conflict in a successful run",
       R"({"id":1,"status":"success","steps":[{"summary":"Arbiter resolved the claims"}]})",
       {"recovered_coordination"}},
      {"resolved conflict in a failed run",
       R"({"id":1,"status":"failed","steps":[{"summary":"Arbiter resolved"}]})",
       {}},
      {"corrected state key, even empty",
       R"({"id":1,"status":"completed","steps":[{"metadata":{"corrected_state_key":""}}]})",
       {"recovered_state"}},
      {"recovered from a noisy retrieval artifact",
       R"({"id":1,"status":"completed","steps":[{"step_type":"retrieve","status":"failed","summary":"Search page artifact"},)"
       R"({"step_type":"final_output","status":"completed"}]})",
       {"has_failed_step", "retrieval_failure", "has_trace_artifact", "recovered_artifact"}},
      {"confident answer after empty retrieval",
       R"({"id":1,"steps":[{"step_type":"web_search","summary":"No results"},)"
       R"({"step_type":"final_output","metadata":{"has_evidence":false}}]})",
       {"empty_retrieval", "unsupported_after_empty_retrieval"}},
      {"no results on a tool step is not empty retrieval",
       R"({"id":1,"steps":[{"step_type":"tool","summary":"no results"},{"step_type":"final","summary":"25%"}]})",
       {}},
      {"evidence present although the text says none",
       R"({"id":1,"steps":[{"step_type":"retrieve","summary":"no evidence","metadata":{"has_evidence":true}}]})",
       {}},
      {"zero results by count member",
       R"({"id":1,"steps":[{"step_type":"merge_results","metadata":{"retrieval.documents.count":0}},)"
       R"({"step_type":"retrieve","metadata":{"results_count":0.0}}]})",
       {"empty_retrieval"}},
      {"summary alone says retrieval found nothing",
       R"({"id":1,"summary":"Retrieval returned no useful results","steps":[]})",
       {"empty_retrieval"}},
      {"generic fallback in the last final step",
       R"({"id":1,"steps":[{"step_type":"output","summary":"Please check the official policy portal"},)"
       R"({"step_type":"final_output","summary":"Done"}]})",
       {}},
      {"generic fallback in the final step",
       R"({"id":1,"steps":[{"step_type":"final_output","summary":"Fallback: contact the HR team"}]})",
       {"generic_fallback"}},
      {"failed customer lookup with a fallback answer",
       R"({"id":1,"steps":[{"step_type":"crm_lookup","status":"failed","error_message":"Customer not found"},)"
       R"({"step_type":"final_output","status":"completed","summary":"Default response sent"}]})",
       {"has_failed_step", "failed_lookup_fallback", "generic_fallback"}},
      {"partial tool output and wrong page",
       R"({"id":1,"steps":[{"summary":"Partial PDF extraction"},{"summary":"Archive mismatch"}]})",
       {"partial_tool_output", "wrong_page", "entity_mismatch"}},
      {"two searches without progress",
       R"({"id":1,"steps":[{"step_type":"search","summary":"Need to search again"},)"
       R"({"step_type":"browse","summary":"No useful result"}]})",
       {"navigation_loop"}},
      {"one search without progress",
       R"({"id":1,"steps":[{"step_type":"search","summary":"need to search again"}]})",
       {}},
      {"two loop markers",
       R"({"id":1,"steps":[{"metadata":{"loop_risk":"high"}},{"metadata":{"progress_made":false}}]})",
       {"reasoning_loop"}},
      {"two reasoning steps that never converged",
       R"({"id":1,"steps":[{"step_type":"reason","summary":"Never converged"},)"
       R"({"step_type":"plan","summary":"Did not converge"}]})",
       {"reasoning_loop"}},
      {"fewer sources processed than expected",
       R"({"id":1,"steps":[{"metadata":{"processed_source_count":2,"expected_source_count":3}}]})",
       {"silent_failure"}},
      {"all sources processed",
       R"({"id":1,"steps":[{"metadata":{"processed_source_count":3,"expected_source_count":3}},)"
       R"({"metadata":{"processed_source_count":2.0,"expected_source_count":3}}]})",
       {}},
      {"a missing component member, even null",
       R"({"id":1,"steps":[{"metadata":{"missing_component":null}}]})",
       {"partial_completion"}},
  };
  // The cases continue with the remaining rules. A reasoning step follows a failed tool step by
  // step_index, not by array order, so a planner with index 4 placed first still follows index 3.
  // A step without an index never follows. Planner task keys repeat up to case and trailing
  // blanks, but only between steps of the same type. coordination_failure counts only as a string,
  // never as an array.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The later cases narrow the retrieval rules further. No results on a tool step is not empty
    // retrieval, and has_evidence true overrides text saying there is none. Count members of 0 or
    // 0.0 do count as zero results. A generic fallback counts only in the last final step. A
    // processed source count of 2.0 against 3 is not taken as a shortfall. A missing_component key
    // marks partial completion even when its value is null.
    NativeRun run = run_from(c.run);
    // The threshold matters only for slow retrieval counting, which no boolean flag here depends
    // on.
    EXPECT_EQ(set_flags(extract_signals(run, 2500)), c.flags);
  }
}

// Checks the non-boolean outputs: the positions of the first failed and slowest steps, the
// normalized run status, the count of slow retrieval steps, and the borrowed run and threshold.
TEST(ExtractSignalsTest, PositionsStatusAndSlowRetrievalCount) {
  struct Case {
    const char* run;
    std::uint64_t threshold;
    // Positions are indexes into the run's steps array, not the steps' own step_index values.
    std::optional<std::size_t> first_failed;
    std::optional<std::size_t> slowest;
    const char* status;
    std::uint64_t slow_retrievals;
  };
  // The run status is trimmed and lower-cased, and it is empty when absent. With durations 5, 9, 9
  // and none, the slowest position expected is 2. A zero duration still makes a step the slowest,
  // while a missing one does not. A Search step at exactly 2500 counts as slow at threshold 2500,
  // lookup at 2499 does not, and a tool step at 9000 is not retrieval, which gives 1. At threshold
  // 0, browse without a duration and retrieve at 1 both count, which gives 2.
  const Case cases[] = {
      {R"({"id":1,"status":" Completed\t","steps":[]})", 2500, {}, {}, "completed", 0},
      {R"({"id":1,"steps":[{"duration_ms":5},{"duration_ms":9,"status":"error"},{"duration_ms":9},{}]})", 2500, 1, 2,
       "", 0},
      {R"({"id":1,"steps":[{"duration_ms":0},{}]})", 2500, {}, 0, "", 0},
      {R"({"id":1,"status":"FAILED","steps":[{"step_type":"Search","duration_ms":2500},)"
       R"({"step_type":"lookup","duration_ms":2499},{"step_type":"tool","duration_ms":9000}]})",
       2500,
       {},
       2,
       "failed",
       1},
      {R"({"id":1,"steps":[{"step_type":"browse"},{"step_type":"retrieve","duration_ms":1},{"step_type":"llm"}]})",
       0,
       {},
       1,
       "",
       2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.run);
    NativeRun run = run_from(c.run);
    S s = extract_signals(run, c.threshold);
    EXPECT_EQ(s.first_failed_step, c.first_failed);
    // has_failed_step must agree with whether a first failed position exists.
    EXPECT_EQ(s.has_failed_step, c.first_failed.has_value());
    EXPECT_EQ(s.slowest_step, c.slowest);
    EXPECT_EQ(s.run_status, c.status);
    EXPECT_EQ(s.slow_retrieval_count, c.slow_retrievals);
    // The signals hold the address of the run they were built from, so the run must outlive them.
    EXPECT_EQ(s.run, &run);
    EXPECT_EQ(s.slow_threshold_ms, c.threshold);
  }
}

// The predicates can be called on their own, without extract_signals.
TEST(ExtractSignalsTest, PredicatesStandOnTheirOwn) {
  // coordination_failure_is reads the metadata member after trimming and folding case. The same
  // words in a summary do not count, as the next line shows.
  EXPECT_TRUE(coordination_failure_is(step_from(R"({"metadata":{"coordination_failure":"\tRole_Mismatch "}})"),
                                      "role_mismatch"));
  EXPECT_FALSE(coordination_failure_is(step_from(R"({"summary":"role_mismatch"})"), "role_mismatch"));
  // A trace artifact is found through the search text, here a screenshot phrase in raw_input, or
  // through an artifact_type key of any value. A search_page value under another key does not
  // count.
  EXPECT_TRUE(is_trace_artifact_step(step_from(R"({"raw_input":"Screenshot of the search page"})")));
  EXPECT_TRUE(is_trace_artifact_step(step_from(R"({"metadata":{"artifact_type":1}})")));  // by its name
  EXPECT_FALSE(is_trace_artifact_step(step_from(R"({"metadata":{"kind":"search_page"}})")));
  // The phrase is only in the second step's error message, so a span holding just the first step
  // finds nothing.
  const NativeStep steps[] = {step_from(R"({"summary":"ok"})"), step_from(R"({"error_message":"Prompt attack"})")};
  EXPECT_TRUE(has_policy_violation_phrase(steps));
  EXPECT_FALSE(has_policy_violation_phrase(std::span<const NativeStep>(steps, 1)));
  // A retrieval-type step whose summary reports zero documents lacks evidence, while the same kind
  // of phrase on a tool step does not count.
  EXPECT_TRUE(
      lacks_retrieval_evidence(run_from(R"({"id":1,"steps":[{"step_type":"Search","summary":"found 0 documents"}]})")));
  EXPECT_FALSE(lacks_retrieval_evidence(run_from(R"({"id":1,"steps":[{"step_type":"tool","summary":"no results"}]})")));
}

}  // namespace
}  // namespace quorvel
