#include "commands/feedback/submit_feedback_remote.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "feedback/feedback_fixture.h"

namespace quorvel {
namespace {

using testing::sample_feedback;

// The sample rating with the keys of every object in byte order.
constexpr std::string_view kSampleBody =
    R"({"feedback":{"analysisMode":"single","appVersion":"0.2.1","createdAt":"2025-01-02T03:04:05.678Z",)"
    R"("diagnosis":{"outcome":"failed","primaryConfidence":"high","primaryLabel":"Tool failure",)"
    R"("primaryPhase":"Tool","secondaryLabels":["Slow step"]},"engineVersion":"quorvel-rules-v1",)"
    R"("feedback":{"expectedLabel":null,"note":"Spot on\n\"thanks\"\t\u0001 café",)"
    R"("review":{"attribution":"first_name","firstName":"Ada","testimonialConsent":true,"text":"Great tool"},)"
    R"("severityOfProblem":"low","verdict":"correct"},)"
    R"("recommendation":{"actionLabels":["Retry the tool"],"guardrailLabels":["Validate inputs"],)"
    R"("instrumentationLabels":[],"severity":"high"},"runRef":{"compareRunId":null,"localRunId":"42"},)"
    R"("runShape":{"failedStepIndex":-1,"totalCost":0.125,"totalSteps":3,"totalTokens":420,)"
    R"("traceDurationMs":1500,"wallTimeMs":1600},"schemaVersion":1,)"
    R"("stepSummary":[{"durationMs":500,"status":"ok","stepIndex":0,"stepType":"retrieval"},)"
    R"({"durationMs":null,"status":"error","stepIndex":1,"stepType":null}],"traceFormat":"native"}})";

TEST(SubmitFeedbackRemoteTest, BodyHoldsEveryFieldWithKeysInByteOrder) {
  EXPECT_EQ(submit_feedback_body(sample_feedback()), kSampleBody);

  DiagnosisFeedbackInput bare = sample_feedback();
  bare.feedback.review.reset();
  bare.feedback.note.reset();
  bare.run_shape = FeedbackRunShape{};
  bare.run_shape.total_cost = std::numeric_limits<double>::infinity();
  bare.run_shape.failed_step_index = -9223372036854775807 - 1;
  bare.step_summary = {FeedbackStepSummary{-3, std::nullopt, std::nullopt, std::nullopt}};
  const std::string body = submit_feedback_body(bare);
  for (const char* part :
       {R"("feedback":{"expectedLabel":null,"note":null,"review":null,"severityOfProblem":"low","verdict":"correct"})",
        R"("runShape":{"failedStepIndex":-9223372036854775808,"totalCost":null,"totalSteps":null,"totalTokens":null,)"
        R"("traceDurationMs":null,"wallTimeMs":null})",
        R"("stepSummary":[{"durationMs":null,"status":null,"stepIndex":-3,"stepType":null}])"}) {
    EXPECT_NE(body.find(part), std::string::npos) << part << "\n" << body;
  }
}

TEST(SubmitFeedbackRemoteTest, ReadsTheReplyOrReportsWhereItIsWrong) {
  struct Case {
    const char* body;
    const char* result;  // the written reply, or the reader's message
  };
  const Case cases[] = {
      {R"({"ok":true})", R"({"ok":true,"message":null})"},
      {R"( {"message":"Thanks","ok":false,"extra":{"ok":1}} )", R"({"ok":false,"message":"Thanks"})"},
      {R"({"ok":true,"message":null})", R"({"ok":true,"message":null})"},
      {R"([true,"hi"])", R"({"ok":true,"message":"hi"})"},
      {"", "EOF while parsing a value at line 1 column 0"},
      {"{}", "missing field `ok` at line 1 column 2"},
      {R"({"message":"m"})", "missing field `ok` at line 1 column 15"},
      {R"({"ok":1})", "invalid type: integer `1`, expected a boolean at line 1 column 7"},
      {R"({"ok":true,"message":5})", "invalid type: integer `5`, expected a string at line 1 column 22"},
      {R"({"ok":true,"ok":true})", "duplicate field `ok` at line 1 column 15"},
      {R"({"ok":true} {})", "trailing characters at line 1 column 13"},
      {R"([true])", "invalid length 1, expected struct SubmitFeedbackRemoteResponse with 2 elements at line 1 column 6"},
      {R"([true,null,1])", "trailing characters at line 1 column 12"},
      {"null", "invalid type: null, expected struct SubmitFeedbackRemoteResponse at line 1 column 4"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    auto response = parse_submit_feedback_response(c.body);
    std::string result;
    if (response) {
      write_submit_feedback_response(*response, result);
    } else {
      result = response.error();
    }
    EXPECT_EQ(result, c.result);
  }
}

}  // namespace
}  // namespace quorvel
