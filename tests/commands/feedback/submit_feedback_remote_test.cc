/*
 * Tests the submit_diagnosis_feedback_remote command: how a feedback record is serialised, how it
 * is posted to the backend set by BackendEnv, and how each failure becomes a single error text.
 * The body test compares submit_feedback_body with kSampleBody, built from sample_feedback, and
 * then clears optional parts to check how they serialise as null. The post test scripts a
 * FakeBackend reply and checks the method, target, headers, body and answer. The failure test
 * passes cases to expect_backend_failures, which also checks whether a request was sent, so
 * invalid payloads are shown to fail before any network call.
 */
#include "commands/feedback/submit_feedback_remote.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "backend/backend_env.h"
#include "backend/fake_backend.h"
#include "commands/backend_failure_cases.h"
#include "commands/invoke_command.h"
#include "feedback/feedback_fixture.h"

namespace quorvel {
namespace {

using testing::BackendEnv;
using testing::FakeBackend;
using testing::invoke_command;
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
  // Resetting the run shape leaves its optional counts empty, and each empty count is written as
  // null rather than omitted.
  bare.run_shape = FeedbackRunShape{};
  // Infinity has no JSON number form, so the body must carry null for totalCost.
  bare.run_shape.total_cost = std::numeric_limits<double>::infinity();
  // The smallest int64 is written as an expression because 9223372036854775808 does not fit a
  // signed literal, and the body must print it exactly.
  bare.run_shape.failed_step_index = -9223372036854775807 - 1;
  bare.step_summary = {FeedbackStepSummary{-3, std::nullopt, std::nullopt, std::nullopt}};
  const std::string body = submit_feedback_body(bare);
  // Only these fragments are checked, because the rest of the record is the same as the sample.
  for (const char* part :
       {R"("feedback":{"expectedLabel":null,"note":null,"review":null,"severityOfProblem":"low","verdict":"correct"})",
        R"("runShape":{"failedStepIndex":-9223372036854775808,"totalCost":null,"totalSteps":null,"totalTokens":null,)"
        R"("traceDurationMs":null,"wallTimeMs":null})",
        R"("stepSummary":[{"durationMs":null,"status":null,"stepIndex":-3,"stepType":null}])"}) {
    EXPECT_NE(body.find(part), std::string::npos) << part << "\n" << body;
  }
}

// Wraps the fixture's feedback JSON under the payload key that the command requires.
std::string sample_argument() { return "{\"payload\":" + std::string(testing::kFeedbackText) + "}"; }

TEST(SubmitFeedbackRemoteTest, PostsTheBodyWithItsHeadersAndAnswersTheReply) {
  struct Case {
    int status;
    const char* reply;
    const char* answer;
  };
  // Any 2xx status counts as success. Unknown keys such as extra are ignored at every depth, a
  // missing message becomes null, and a two-element array is read by position as ok and then
  // message.
  const Case cases[] = {
      {201, R"({"ok":true})", R"({"ok":true,"message":null})"},
      // ok false is the backend's answer, not a failure of the command.
      {200, R"( {"message":"Rejected","ok":false,"extra":{"ok":1}} )", R"({"ok":false,"message":"Rejected"})"},
      {200, R"({"ok":true,"message":null})", R"({"ok":true,"message":null})"},
      {299, R"([true,"hi"])", R"({"ok":true,"message":"hi"})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reply);
    FakeBackend server;
    server.reply(c.status, c.reply);
    // Trailing slashes on the base URL are dropped, so the target stays /submit-feedback.
    BackendEnv env(server.url() + "///");
    auto reply = invoke_command("submit_diagnosis_feedback_remote", sample_argument());
    ASSERT_TRUE(reply) << reply.error();
    EXPECT_EQ(*reply, c.answer);
    auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].target, "/submit-feedback");
    // Each header is checked to appear exactly once, not merely to be present.
    EXPECT_EQ(requests[0].header_values("Content-Type"), std::vector<std::string>{"application/json"});
    EXPECT_EQ(requests[0].header_values("Authorization"), std::vector<std::string>{"Bearer test.anon-key.0123456789"});
    // The posted body must match the serialised record byte for byte, with keys in sorted order.
    EXPECT_EQ(requests[0].body, kSampleBody);
  }
}

TEST(SubmitFeedbackRemoteTest, FailuresAnswerOneTextAndInvalidRatingsAreNotSent) {
  const std::string valid = sample_argument();
  std::string zero_version = valid;
  // 17 is the length of "schemaVersion":1 including its quotes, so only that pair changes and
  // schemaVersion becomes 0.
  zero_version.replace(zero_version.find("\"schemaVersion\":1"), 17, "\"schemaVersion\":0");
  std::string blank_review = valid;
  // 12 covers "Great tool" with its quotes, so the review stays present but its text becomes only
  // spaces.
  blank_review.replace(blank_review.find("\"Great tool\""), 12, "\"  \"");
  const std::string parse = "Failed to parse remote feedback response: ";
  // Payload faults, whether from argument decoding or from the command's own checks, fail with
  // sent false, so nothing reaches the backend. Status and reply faults come after the single
  // request. Non-2xx replies report the status, its reason phrase and the raw body, even when the
  // body is empty.
  const testing::BackendFailureCase cases[] = {
      {"{}", 200, "{}",
       "invalid args `payload` for command `submit_diagnosis_feedback_remote`: command "
       "submit_diagnosis_feedback_remote missing required key payload",
       false},
      {R"({"payload":{"schemaVersion":1}})", 200, "{}",
       "invalid args `payload` for command `submit_diagnosis_feedback_remote`: missing field `createdAt`", false},
      {zero_version, 200, R"({"ok":true})", "Feedback schema version must be positive", false},
      {blank_review, 200, R"({"ok":true})", "Feedback review text is required when review is present", false},
      {valid, 500, "boom", "Remote feedback backend returned 500 Internal Server Error: boom", true},
      {valid, 404, "", "Remote feedback backend returned 404 Not Found: ", true},
      {valid, 200, "{}", parse + "missing field `ok` at line 1 column 2", true},
      {valid, 200, R"({"ok":"true"})", parse + "invalid type: string \"true\", expected a boolean at line 1 column 12",
       true},
      {valid, 200, R"({"ok":true,"message":5})",
       parse + "invalid type: integer `5`, expected a string at line 1 column 22", true},
      // The reply is read in the order the backend wrote it: the first fault
      // in the text is the one reported, not the first key in byte order.
      {valid, 200, R"({"ok":"yes","message":5})",
       parse + "invalid type: string \"yes\", expected a boolean at line 1 column 11", true},
      {valid, 200, "{\"message\":\"hi\",\n\"ok\":true,\"ok\":true}", parse + "duplicate field `ok` at line 2 column 14",
       true},
      {valid, 200, R"([true,"hi",1])", parse + "trailing characters at line 1 column 12", true},
  };
  testing::expect_backend_failures("submit_diagnosis_feedback_remote", cases);

  // Empty and unreadable bodies, repeated keys and trailing text fail with
  // the parse text whatever the client's words for them.
  for (const char* body : {"", R"({"ok":true,"ok":true})", R"({"ok":true} {})", "[true]"}) {
    SCOPED_TRACE(body);
    FakeBackend server;
    server.reply(200, body);
    BackendEnv env(server.url());
    auto reply = invoke_command("submit_diagnosis_feedback_remote", valid);
    ASSERT_FALSE(reply);
    EXPECT_TRUE(reply.error().starts_with(parse)) << reply.error();
  }

  // An empty base URL cannot be reached, so the command fails before any reply exists and reports
  // only the connection prefix, whose tail depends on the client.
  BackendEnv env("");
  auto unreachable = invoke_command("submit_diagnosis_feedback_remote", valid);
  ASSERT_FALSE(unreachable);
  EXPECT_TRUE(unreachable.error().starts_with("Failed to reach remote feedback backend: ")) << unreachable.error();
}

}  // namespace
}  // namespace quorvel
