/*
 * Pins the size and count limits for a native run and its steps, each at the largest passing value
 * and one past it, together with the order in which the checks run, since only the first failure
 * is reported. The id and the JSON-valued step fields are measured as compact JSON text, so
 * quotes, escapes and punctuation count toward their limits. check_json_size is also tested on its
 * own to show key order and white space in the source text do not change the measure.
 */
#include "records/limits.h"

#include <gtest/gtest.h>

#include <functional>

namespace quorvel {
namespace {

// Turns success into "ok" and failure into its message, so every case compares one string.
std::string outcome(const std::expected<void, std::string>& r) { return r ? "ok" : r.error(); }

// One default step is present so each run case also passes through the step checks.
NativeRun run_with_steps(std::size_t count) {
  NativeRun run;
  run.id = "run-1";
  run.steps.resize(count);
  return run;
}

TEST(ValidateNativeRunTest, LimitsAtTheirEdges) {
  struct Case {
    const char* name;
    std::function<void(NativeRun&)> change;
    const char* result;
  };
  // The id limit is 128 bytes of JSON text: null is 4 bytes, 126 letters plus two quotes make 128,
  // 127 letters make 129, and 125 letters with an escaped line break make 125 + 2 + 2 = 129.
  const Case cases[] = {
      {"null id measures 4", [](NativeRun& r) { r.id = nullptr; }, "ok"},
      {"126-letter id", [](NativeRun& r) { r.id = std::string(126, 'a'); }, "ok"},
      {"127-letter id", [](NativeRun& r) { r.id = std::string(127, 'a'); }, "Run id exceeds the allowed size limit"},
      {"line break counts two", [](NativeRun& r) { r.id = std::string(125, 'a') + "\n"; },
       "Run id exceeds the allowed size limit"},
      {"object id measured as compact text",
       [](NativeRun& r) {
         r.id = Json{{"k", std::string(120, 'a')}};
       },
       "ok"},  // {"k":"..."}: 128 bytes
      {"object id one byte over",
       [](NativeRun& r) {
         // One more letter inside the object makes 129 bytes.
         r.id = Json{{"k", std::string(121, 'a')}};
       },
       "Run id exceeds the allowed size limit"},
      {"status 64", [](NativeRun& r) { r.status = std::string(64, 's'); }, "ok"},
      {"status 65", [](NativeRun& r) { r.status = std::string(65, 's'); }, "Run status exceeds the allowed size limit"},
      {"summary 4096", [](NativeRun& r) { r.summary = std::string(4096, 's'); }, "ok"},
      {"summary 4097", [](NativeRun& r) { r.summary = std::string(4097, 's'); },
       "Run summary exceeds the allowed size limit"},
      {"title 200", [](NativeRun& r) { r.title = std::string(200, 't'); }, "ok"},
      {"title of 100 two-byte letters",
       [](NativeRun& r) {
         r.title = "";
         // Each appended pair is two bytes, so the title totals 200 bytes.
         for (int i = 0; i < 100; ++i) *r.title += "\xc3\xa9";
       },
       "ok"},
      {"title 201", [](NativeRun& r) { r.title = std::string(201, 't'); }, "Run title exceeds the allowed size limit"},
      {"id is checked before the texts",
       [](NativeRun& r) {
         // Both fields are over their limits; only the id failure is reported.
         r.id = std::string(200, 'a');
         r.status = std::string(100, 's');
       },
       "Run id exceeds the allowed size limit"},
      {"texts in table order",
       [](NativeRun& r) {
         // Both texts are over; the summary is checked before the title.
         r.summary = std::string(5000, 's');
         r.title = std::string(300, 't');
       },
       "Run summary exceeds the allowed size limit"},
      {"5,000 steps", [](NativeRun& r) { r.steps.resize(5000); }, "ok"},
      {"5,000 steps are each validated",
       [](NativeRun& r) {
         r.steps.resize(5000);
         // Only the last of 5,000 steps is bad, so every step is visited.
         r.steps.back().duration_ms = 86'400'001;
       },
       "Step duration exceeds the allowed limit"},
      {"5,001 steps fail before any step is looked at",
       [](NativeRun& r) {
         r.steps.resize(5001);
         // The oversized first step is never reached, because the step count is judged before any
         // step.
         r.steps.front().step_type = std::string(500, 'x');
       },
       "Run contains too many steps"},
      {"title before the step count",
       [](NativeRun& r) {
         r.title = std::string(201, 't');
         // The title is checked before the step count.
         r.steps.resize(5001);
       },
       "Run title exceeds the allowed size limit"},
      {"second step fails with its own message",
       [](NativeRun& r) {
         r.steps.resize(3);
         // Steps are checked in order and checking stops at the first bad one, so the later status
         // error is never reported.
         r.steps[1].step_type = std::string(129, 'x');
         r.steps[2].status = std::string(65, 'x');
       },
       "Step type exceeds the allowed size limit"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NativeRun run = run_with_steps(1);
    c.change(run);
    EXPECT_EQ(outcome(validate_native_run(run)), c.result);
  }
}

TEST(ValidateNativeStepTest, LimitsAtTheirEdgesInOrder) {
  const Json output_at_limit = std::string(65534, 'o');  // 65,536 bytes with the quotes
  struct Case {
    const char* name;
    std::function<void(NativeStep&)> change;
    const char* result;
  };
  // Raw input is escaped before it is measured: 32,767 line breaks become 65,534 bytes, and two
  // quotes bring it to 65,536; one more break gives 65,538. Likewise raw output of 65,535 letters
  // measures 65,537.
  const Case cases[] = {
      {"empty step", [](NativeStep&) {}, "ok"},
      {"type 128", [](NativeStep& s) { s.step_type = std::string(128, 'x'); }, "ok"},
      {"type 129", [](NativeStep& s) { s.step_type = std::string(129, 'x'); },
       "Step type exceeds the allowed size limit"},
      {"display name 256", [](NativeStep& s) { s.display_name = std::string(256, 'x'); }, "ok"},
      {"display name 257", [](NativeStep& s) { s.display_name = std::string(257, 'x'); },
       "Step display name exceeds the allowed size limit"},
      {"summary 65536", [](NativeStep& s) { s.summary = std::string(65536, 'x'); }, "ok"},
      {"summary 65537", [](NativeStep& s) { s.summary = std::string(65537, 'x'); },
       "Step summary exceeds the allowed size limit"},
      {"status 65", [](NativeStep& s) { s.status = std::string(65, 'x'); },
       "Step status exceeds the allowed size limit"},
      {"error 1024", [](NativeStep& s) { s.error_message = std::string(1024, 'x'); }, "ok"},
      {"error 1025", [](NativeStep& s) { s.error_message = std::string(1025, 'x'); },
       "Step error message exceeds the allowed size limit"},
      {"duration 86,400,000", [](NativeStep& s) { s.duration_ms = 86'400'000; }, "ok"},
      {"duration 86,400,001", [](NativeStep& s) { s.duration_ms = 86'400'001; },
       "Step duration exceeds the allowed limit"},
      {"raw output at the limit", [&](NativeStep& s) { s.raw_output = output_at_limit; }, "ok"},
      {"raw output one letter more", [](NativeStep& s) { s.raw_output = std::string(65535, 'o'); },
       "Step raw output exceeds the allowed size limit"},
      {"raw input of 32,767 escaped line breaks", [](NativeStep& s) { s.raw_input = std::string(32767, '\n'); }, "ok"},
      {"raw input of 32,768 escaped line breaks", [](NativeStep& s) { s.raw_input = std::string(32768, '\n'); },
       "Step raw input exceeds the allowed size limit"},
      {"metadata",
       [](NativeStep& s) {
         // The object text is 65,536 letters plus eight bytes of braces, key, colon and quotes, so
         // it is over.
         s.metadata = Json{{"k", std::string(65536, 'm')}};
       },
       "Step metadata exceeds the allowed size limit"},
      {"status reported before a large raw input",
       [](NativeStep& s) {
         s.status = std::string(65, 'x');
         // The status failure is reported even though the raw input is also far over its limit.
         s.raw_input = std::string(100000, 'i');
       },
       "Step status exceeds the allowed size limit"},
      {"duration before the JSON values",
       [](NativeStep& s) {
         s.duration_ms = 90'000'000;
         // Duration is checked before the JSON-valued fields.
         s.metadata = std::string(100000, 'i');
       },
       "Step duration exceeds the allowed limit"},
      {"id and index are not limited",
       [](NativeStep& s) {
         s.id = std::string(100000, 'i');
         // Neither id nor step_index is checked, even when huge or negative.
         s.step_index = -4;
       },
       "ok"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NativeStep step;
    c.change(step);
    EXPECT_EQ(outcome(validate_native_step(step)), c.result);
  }
}

TEST(CheckJsonSizeTest, MeasuresTheCompactTextWithSortedKeys) {
  // 65,536 bytes once white space is dropped, whatever the key order sent.
  const std::string filler(65536 - 14, 'v');
  const std::string spaced = "{ \"z\" : 1 ,\n  \"a\" : \"" + filler + "\" }";
  const Json value = parse_json(spaced).value();
  // Compact text drops the spaces and sorts the keys, so z follows a.
  ASSERT_EQ(to_json_text(value), "{\"a\":\"" + filler + "\",\"z\":1}");
  EXPECT_EQ(outcome(check_json_size(value, "Step metadata", 65536)), "ok");
  EXPECT_EQ(outcome(check_json_size(value, "Step metadata", 65535)), "Step metadata exceeds the allowed size limit");

  // 5,242,878 letters plus two quotes measure exactly 5,242,880 bytes.
  const Json payload = std::string(5'242'878, 'p');
  EXPECT_EQ(outcome(check_json_size(payload, "Import payload", 5'242'880)), "ok");
  EXPECT_EQ(outcome(check_json_size(payload, "Import payload", 5'242'879)),
            "Import payload exceeds the allowed size limit");
}

}  // namespace
}  // namespace quorvel
