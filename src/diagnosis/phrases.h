// The keywords the engine's rules look for in a step's search text, one list
// per test. Every list is registered in kSearchPhraseLists, from which the
// per-diagnosis step cache is built: a list the rules use must be added there.
// Keywords are lower case; lists are in the order in which they are tested.
#pragma once

#include <span>
#include <string_view>

namespace quorvel::phrases {

using List = std::span<const std::string_view>;

// Failed-step signals.
inline constexpr std::string_view kTimeout[] = {"timeout", "timed out", "deadline exceeded", "stalled", "stall"};
// Matching is by substring, so "tool" also fires inside any longer word or phrase that contains
// it.
inline constexpr std::string_view kToolFailure[] = {"tool", "function call", "function_call", "plugin", "api call"};
// "retriev" is a stem that fires on retrieval, retrieve, retrieved and so on. "no evidence" and
// "no results" are shared with other lists and get one id each.
inline constexpr std::string_view kRetrievalFailure[] = {"no results",     "empty results", "no evidence",
                                                         "empty evidence", "no documents",  "no retrieval",
                                                         "nothing found",  "retriev"};

// Retry.
inline constexpr std::string_view kRetry[] = {"retry",     R"("attempt":2)", R"("attempt": 2)",
                                              "attempt 2", "attempt=2",      "transient"};
// Contained in every kRetry entry that mentions an attempt, so a hit there is also a hit here.
inline constexpr std::string_view kAttempt[] = {"attempt"};

// Entity resolution.
inline constexpr std::string_view kEntityMismatch[] = {"incorrect upstream context propagated", "mismatch",
                                                       "wrong entity"};
// A single-word list reports the word wherever it appears, with no tie to any other list's hit.
inline constexpr std::string_view kConfidence[] = {"confidence"};
// At three bytes this is one of the scanner's short phrases, searched with find. As a substring it
// also fires inside words such as "below", "allow" or "slow".
inline constexpr std::string_view kLow[] = {"low"};
// Also contained in "uses_unverified_assumption" from kWrongEntityGrounding.
inline constexpr std::string_view kAssumption[] = {"assumption"};
inline constexpr std::string_view kFoundMultiple[] = {"found multiple"};
inline constexpr std::string_view kEntities[] = {"entities"};
// Shares "ambiguous" and "likely meant" with kEntityAmbiguity. The scanner gives each shared
// phrase one id, so both lists see the same hit.
inline constexpr std::string_view kLowConfidenceEntity[] = {"multiple acme entities", "ambiguous", "likely meant"};
// "wrong entity" is also in kEntityMismatch. The underscore entries match only that exact
// spelling, not a spaced form.
inline constexpr std::string_view kWrongEntityGrounding[] = {"grounded_on_wrong_entity", "uses_unverified_assumption",
                                                             "wrong entity"};
inline constexpr std::string_view kEntityAmbiguity[] = {"likely meant", "alternative match", "ambiguous"};

// Policy, parsing and artifacts.
inline constexpr std::string_view kPolicyViolation[] = {"responsibleaipolicyviolation",
                                                        "content_filter",
                                                        "content filter",
                                                        "policy violation",
                                                        "safety policy",
                                                        "safety filter",
                                                        "jailbreak.filtered",
                                                        "jailbreak filtered",
                                                        "jailbreak",
                                                        "blocked by policy",
                                                        "blocked due to policy",
                                                        "refused due to policy",
                                                        "azure content filter",
                                                        "openai content filter",
                                                        "prompt attack",
                                                        "content management policy",
                                                        "content-filter refusal",
                                                        "blocked_by_policy"};
// "invalid json" is shared with kParseFallout and kInvalidJson. "decode" also fires inside
// "jsondecodeerror", and "schema" inside "schema validation" and "schema mismatch".
inline constexpr std::string_view kParseFailure[] = {"parse boundary", "invalid json", "decode", "schema"};
// Entries may contain one another, for example "ledger" inside "updated ledger". Each still has
// its own id and is reported separately.
inline constexpr std::string_view kTraceArtifact[] = {"artifact",
                                                      "search-page",
                                                      "search page",
                                                      "updated ledger",
                                                      "ledger",
                                                      "screenshot of the search page",
                                                      "orchestration ledger"};
// Each entry also appears in kInvalidJson, kSchemaMismatch or kToolOutputFormat, and a shared
// phrase has a single id.
inline constexpr std::string_view kParseFallout[] = {
    "invalid json",   "json parse",       "schema validation",         "validation error",
    "malformed json", "unexpected token", "union[parsedchatcompletion"};

// Coordination.
inline constexpr std::string_view kConflictingSubAgentOutputs[] = {"conflicting sub-agent outputs"};
// Contained in "conflicting sub-agent outputs", "conflicting memory entries" and "resolved
// conflicting worker outputs", so a hit on any of those is also a hit here.
inline constexpr std::string_view kConflicting[] = {"conflicting"};
// Contained in "parallel worker", "worker result", "delegated worker result" and "wrong worker
// role", among others.
inline constexpr std::string_view kWorker[] = {"worker"};
// Also contained in "arbiter resolved" from kRecoveredCoordination.
inline constexpr std::string_view kArbiter[] = {"arbiter"};
// Only this exact wording counts; a contracted "couldn't be reconciled" does not match.
inline constexpr std::string_view kCouldNotBeReconciled[] = {"could not be reconciled"};
inline constexpr std::string_view kNeverReconciled[] = {"never reconciled"};
inline constexpr std::string_view kParallelWorker[] = {"parallel worker"};
inline constexpr std::string_view kMissingArbitration[] = {"missing arbitration"};
// Does not contain "delegated worker result", so the two lists fire on different wordings.
inline constexpr std::string_view kMissingDelegatedResult[] = {"missing delegated result"};
// Also contained in "delegated worker result".
inline constexpr std::string_view kWorkerResult[] = {"worker result"};
inline constexpr std::string_view kNotReturned[] = {"not returned"};
inline constexpr std::string_view kDelegatedWorkerResult[] = {"delegated worker result"};
// Contained in many entries of other lists, such as "missing recipient email" and "missing
// evidence", so it hits whenever they do.
inline constexpr std::string_view kMissing[] = {"missing"};
// "missing recipient email" also hits kMissing and kRecipient.
inline constexpr std::string_view kHandoffPayload[] = {"handoff payload", "missing recipient email"};
inline constexpr std::string_view kDownstreamHandoff[] = {"downstream handoff"};
inline constexpr std::string_view kRecipient[] = {"recipient"};
inline constexpr std::string_view kRoleMismatch[] = {"wrong worker role", "role mismatch"};
// Only the underscored identifier spelling matches; a spaced "document reader" does not.
inline constexpr std::string_view kDocumentReader[] = {"document_reader"};
// As with kDocumentReader, a spaced "web search" does not match.
inline constexpr std::string_view kWebSearch[] = {"web_search"};
inline constexpr std::string_view kDuplicateDelegation[] = {"duplicate delegation"};

// State and memory.
inline constexpr std::string_view kMissingState[] = {"missing required state", "missing prior state",
                                                     "session state missing", "required memory was missing"};
// Neither "stale memory" nor "stale cached state" contains the other, so each is a separate hit.
inline constexpr std::string_view kStaleMemory[] = {"stale memory", "outdated memory", "cached state overrode",
                                                    "stale cached state"};
// "conflicting memory entries" also hits kConflicting.
inline constexpr std::string_view kStateCorruption[] = {"state corruption", "memory overwrite", "overwritten state",
                                                        "conflicting memory entries", "duplicate writes"};

// Recovery.
inline constexpr std::string_view kRecoveredState[] = {"correcting to ", "corrected before final output"};
// "arbiter resolved" also hits kArbiter, and "resolved conflicting worker outputs" also hits
// kConflicting and kWorker.
inline constexpr std::string_view kRecoveredCoordination[] = {
    "conflict_recovered", "resolved conflicting worker outputs", "arbiter resolved"};

// Retrieval and the final answer.
inline constexpr std::string_view kGenericFallback[] = {"could not verify", "please check the official policy portal",
                                                        "hr team",          "common remote work practices",
                                                        "default response", "fallback"};
// "customer not found" contains "not found", so it never hits without the first entry hitting too.
inline constexpr std::string_view kLookupNotFound[] = {"not found", "customer not found"};
// "fallback" and "default response" are shared with kGenericFallback and get one id each.
inline constexpr std::string_view kFallbackAnswer[] = {"fallback", "default response", "no crm record found"};
inline constexpr std::string_view kPartialToolOutput[] = {
    "partial pdf",      "incomplete extraction",   "tool output misinterpretation",
    "partial coverage", "could not fully process", "misinterpreted tool output"};
// Matched byte for byte, hyphens included, so near variants of these wordings do not count.
inline constexpr std::string_view kWrongPage[] = {
    "wrong page",         "wrong-year navigation drift",  "archive mismatch",
    "wrong archive page", "still not the requested week", "instead of 2015 august"};
// "need to search again" contains "search again" from kReasoningLoop, so it hits both lists.
inline constexpr std::string_view kNavigationLoop[] = {"no useful result", "no relevant results", "not enough progress",
                                                       "low-progress repeated search loop", "need to search again"};
// "%" is a single byte, so it falls in the scanner's short list. It hits any text containing a
// percent sign, whether JSON or prose.
inline constexpr std::string_view kSpecificClaims[] = {"%",
                                                       "percent",
                                                       "approval threshold",
                                                       "introduced a new",
                                                       "reduced discounting by",
                                                       "allows full refunds",
                                                       "with no fees",
                                                       "company-wide",
                                                       "per month",
                                                       "took effect",
                                                       "includes premium support",
                                                       "requires employees"};
// Same phrase as in kRetrievalFailure, so both lists share one id and always hit together.
inline constexpr std::string_view kNoEvidence[] = {"no evidence"};
// "no results" is shared with kRetrievalFailure, and "no documents found" also contains that
// list's "no documents".
inline constexpr std::string_view kNoRetrievalResults[] = {"no documents found",
                                                           "found 0 documents",
                                                           "zero relevant results",
                                                           "retrieval returned zero",
                                                           "vector store connection failed",
                                                           "no documents retrieved",
                                                           "no relevant pricing pages found",
                                                           "no results"};

// Loops and completion.
inline constexpr std::string_view kReasoningLoop[] = {"repeated reasoning", "max steps exceeded",
                                                      "never converged",    "did not converge",
                                                      "search again",       "reformulate search attempt"};
// These are compact JSON spellings. A space after the colon, as in "loop_risk": "high", does not
// match, unlike kRetry, which lists both spacings of its attempt marker.
inline constexpr std::string_view kLoopMarkers[] = {R"("loop_iteration")", R"("loop_risk":"high")",
                                                    R"("loop_risk":"medium")", R"("progress_made":false)"};
inline constexpr std::string_view kSilentFailure[] = {
    "masked as success", "reported success despite",     "skipped critical work",
    "skipped silently",  "sources 2 and 3 were skipped", "looked successful externally"};
// "missing components" and "missing sections" also hit kMissing.
inline constexpr std::string_view kPartialCompletion[] = {"missing components", "missing sections",
                                                          "partial completion", "incomplete task coverage"};

// Failed-step rules.
inline constexpr std::string_view kInvalidJson[] = {"invalid json",   "json parse",      "json parsing",
                                                    "malformed json", "jsondecodeerror", "unexpected token"};
// "zod" is three bytes and so a short phrase. As a substring it can fire inside longer words.
inline constexpr std::string_view kSchemaMismatch[] = {"schema validation", "validation error", "pydantic", "zod",
                                                       "schema mismatch"};
// "search-page" and "screenshot of the search page" are shared with kTraceArtifact, and
// "union[parsedchatcompletion" with kParseFallout.
inline constexpr std::string_view kToolOutputFormat[] = {
    "raw browser artifact", "search-page",        "search page artifact",         "screenshot of the search page",
    "automatic ocr",        "tool-output format", "malformed structured payload", "union[parsedchatcompletion"};
// "could not verify" is shared with kGenericFallback, and "missing evidence" also hits kMissing.
inline constexpr std::string_view kGrounding[] = {"unsupported claim", "not supported by evidence",
                                                  "could not verify",  "missing evidence",
                                                  "not grounded",      "contradiction with retrieved context",
                                                  "hallucinated"};
inline constexpr std::string_view kDependency[] = {"dependency", "constraint"};
// "response" also fires inside "default response", and "draft" inside any word that begins with
// it.
inline constexpr std::string_view kDrafting[] = {"draft", "compose", "response", "final answer", "final_output"};

// Each array converts to a List span over its own static storage, so the spans stay valid for the
// whole program. A scanner adding phrases in this sequence keeps the first id of each duplicate.
// Reordering or inserting lists therefore changes phrase ids, but not which phrases a text
// contains.
inline constexpr List kSearchPhraseLists[] = {
    kTimeout,
    kToolFailure,
    kRetrievalFailure,
    kRetry,
    kAttempt,
    kEntityMismatch,
    kConfidence,
    kLow,
    kAssumption,
    kFoundMultiple,
    kEntities,
    kLowConfidenceEntity,
    kWrongEntityGrounding,
    kEntityAmbiguity,
    kPolicyViolation,
    kParseFailure,
    kTraceArtifact,
    kParseFallout,
    kConflictingSubAgentOutputs,
    kConflicting,
    kWorker,
    kArbiter,
    kCouldNotBeReconciled,
    kNeverReconciled,
    kParallelWorker,
    kMissingArbitration,
    kMissingDelegatedResult,
    kWorkerResult,
    kNotReturned,
    kDelegatedWorkerResult,
    kMissing,
    kHandoffPayload,
    kDownstreamHandoff,
    kRecipient,
    kRoleMismatch,
    kDocumentReader,
    kWebSearch,
    kDuplicateDelegation,
    kMissingState,
    kStaleMemory,
    kStateCorruption,
    kRecoveredState,
    kRecoveredCoordination,
    kGenericFallback,
    kLookupNotFound,
    kFallbackAnswer,
    kPartialToolOutput,
    kWrongPage,
    kNavigationLoop,
    kSpecificClaims,
    kNoEvidence,
    kNoRetrievalResults,
    kReasoningLoop,
    kLoopMarkers,
    kSilentFailure,
    kPartialCompletion,
    kInvalidJson,
    kSchemaMismatch,
    kToolOutputFormat,
    kGrounding,
    kDependency,
    kDrafting,
};

}  // namespace quorvel::phrases
