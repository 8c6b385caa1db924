// A complete diagnosis rating, as the page sends one, for the feedback tests.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "base/json.h"
#include "feedback/feedback_record.h"

namespace quorvel::testing {

// Written exactly as write_json writes the record it holds.
inline constexpr std::string_view kFeedbackText =
    R"({"schemaVersion":1,"createdAt":"2025-01-02T03:04:05.678Z","appVersion":"0.2.1",)"
    R"("engineVersion":"quorvel-rules-v1","analysisMode":"single","traceFormat":"native",)"
    R"("runRef":{"localRunId":"42","compareRunId":null},)"
    R"("feedback":{"verdict":"correct","expectedLabel":null,"note":"Spot on\n\"thanks\"\t\u0001 café",)"
    R"("severityOfProblem":"low","review":{"text":"Great tool","testimonialConsent":true,)"
    R"("attribution":"first_name","firstName":"Ada"}},)"
    R"("diagnosis":{"outcome":"failed","primaryLabel":"Tool failure","primaryPhase":"Tool",)"
    R"("primaryConfidence":"high","secondaryLabels":["Slow step"]},)"
    R"("recommendation":{"severity":"high","actionLabels":["Retry the tool"],"instrumentationLabels":[],)"
    R"("guardrailLabels":["Validate inputs"]},)"
    R"("runShape":{"totalSteps":3,"traceDurationMs":1500,"wallTimeMs":1600,"totalTokens":420,)"
    R"("totalCost":0.125,"failedStepIndex":-1},)"
    R"("stepSummary":[{"stepIndex":0,"stepType":"retrieval","status":"ok","durationMs":500},)"
    R"({"stepIndex":1,"stepType":null,"status":"error","durationMs":null}]})";

// Parses the fixed text. A parse failure is recorded as a non-fatal test failure and an empty Json
// is returned, so the caller keeps running.
inline Json feedback_json() {
  auto value = parse_json(kFeedbackText);
  EXPECT_TRUE(value) << value.error();
  return value ? *value : Json();
}

// Reads the sample through the same argument reader the save command uses. On failure the test is
// marked failed and a default record is returned, so later equality checks fail visibly instead of
// crashing.
inline DiagnosisFeedbackInput sample_feedback() {
  auto record = read_feedback_argument(feedback_json());
  EXPECT_TRUE(record) << record.error();
  return record ? *record : DiagnosisFeedbackInput{};
}

}  // namespace quorvel::testing
