/*
 * Exercises the feedback record's two readers and its writer. read_feedback_argument takes
 * already-parsed Json, either an object or a twelve-element array. parse_feedback_payload reads
 * stored text and appends a line and column to its errors. to_json_text writes a record back. Each
 * test starts from the fixture's sample, changes it through JSON pointers or text replacement, and
 * then checks either the exact first error message or that the written text round-trips byte for
 * byte.
 */
#include "feedback/feedback_record.h"

#include <gtest/gtest.h>

#include <string>

#include "feedback/feedback_fixture.h"

namespace quorvel {
namespace {

using testing::feedback_json;
using testing::kFeedbackText;
using testing::sample_feedback;

// One change to the sample rating: the member at `pointer` replaced by the
// JSON text `value`, or removed when `value` is null.
struct Change {
  // A JSON pointer such as `/feedback/review/text`; its last token names the member that is
  // removed when value is null.
  const char* pointer;
  // JSON text that is parsed before it is inserted, so `"\"1\""` inserts a string while `"1"`
  // inserts a number.
  const char* value;
};

// Removal goes through the parent pointer plus the last token, because erasing needs the
// containing object. ASSERT_TRUE only returns from this helper, so an unparsable value leaves j
// unchanged while the failure is recorded.
void apply(Change change, Json& j) {
  Json::json_pointer at(change.pointer);
  if (change.value == nullptr) {
    j[at.parent_pointer()].erase(at.back());
  } else {
    auto value = parse_json(change.value);
    ASSERT_TRUE(value) << value.error();
    // Assigning through a pointer creates members that are missing, so a change can add a key the
    // sample lacks, such as `/runRef/extra`.
    j[at] = *value;
  }
}

Json changed(Change change) {
  Json j = feedback_json();
  apply(change, j);
  return j;
}

TEST(FeedbackRecordTest, ReadsTheSampleAndWritesItBackByteForByte) {
  auto record = read_feedback_argument(feedback_json());
  ASSERT_TRUE(record) << record.error();
  EXPECT_EQ(record->schema_version, 1u);
  // The note's JSON escapes for newline, quote, tab and U+0001 are decoded, and the accented
  // letter is kept as UTF-8 bytes.
  EXPECT_EQ(record->feedback.note, "Spot on\n\"thanks\"\t\x01 caf\xc3\xa9");
  ASSERT_TRUE(record->feedback.review);
  EXPECT_EQ(record->feedback.review->first_name, "Ada");
  // -1 reads back intact, so failed_step_index is signed.
  EXPECT_EQ(record->run_shape.failed_step_index, -1);
  EXPECT_EQ(record->run_shape.total_cost, 0.125);
  ASSERT_EQ(record->step_summary.size(), 2u);
  // A null stepType reads as an empty optional, not as an empty string.
  EXPECT_FALSE(record->step_summary[1].step_type);
  // The writer reproduces the fixture text exactly, which pins member order, number formatting and
  // escaping.
  EXPECT_EQ(to_json_text(*record), kFeedbackText);

  // Reading the stored form of the same text gives an equal record, so the two readers agree on
  // valid input.
  auto stored = parse_feedback_payload(kFeedbackText);
  ASSERT_TRUE(stored) << stored.error();
  EXPECT_EQ(*stored, *record);
}

// Error rules pinned here: floats are refused for integer fields even when integral, as with 1.0.
// Strings are never coerced. Arrays are accepted only with the exact member count. Nested errors
// carry no path. Integers beyond the u64 range, and the exponent form 1e3, are reported as
// floating point. -0 is a float.
TEST(FeedbackRecordTest, ArgumentReaderReportsTheFirstFaultInKeyOrder) {
  struct Case {
    std::vector<Change> changes;
    const char* error;
  };
  // Order matters when two values are wrong: appVersion sorts before traceFormat, and totalSteps
  // before wallTimeMs, so those errors win. Within diagnosis and recommendation, the labels lists
  // are required, while outcome is the only other member shown to be required.
  const Case cases[] = {
      {{{"/schemaVersion", nullptr}}, "missing field `schemaVersion`"},
      {{{"/schemaVersion", "4294967296"}}, "invalid value: integer `4294967296`, expected u32"},
      {{{"/schemaVersion", "-1"}}, "invalid value: integer `-1`, expected u32"},
      {{{"/schemaVersion", "1.5"}}, "invalid type: floating point `1.5`, expected u32"},
      {{{"/schemaVersion", "1.0"}}, "invalid type: floating point `1.0`, expected u32"},
      {{{"/schemaVersion", "\"1\""}}, "invalid type: string \"1\", expected u32"},
      // Both wrong: the first key in byte order decides, wherever the page put it.
      {{{"/traceFormat", "4"}, {"/appVersion", "3"}}, "invalid type: integer `3`, expected a string"},
      {{{"/createdAt", "null"}}, "invalid type: null, expected a string"},
      {{{"/runShape", nullptr}}, "missing field `runShape`"},
      {{{"/runShape", "[]"}}, "invalid length 0, expected struct FeedbackRunShape with 6 elements"},
      {{{"/runRef", "\"42\""}}, "invalid type: string \"42\", expected struct FeedbackRunRef"},
      {{{"/runRef", "[null]"}}, "invalid length 1, expected struct FeedbackRunRef with 2 elements"},
      {{{"/feedback", "null"}}, "invalid type: null, expected struct FeedbackUserInput"},
      {{{"/feedback/verdict", nullptr}}, "missing field `verdict`"},
      {{{"/feedback", "[\"correct\",null,null,null]"}},
       "invalid length 4, expected struct FeedbackUserInput with 5 elements"},
      {{{"/feedback/review", "1"}}, "invalid type: integer `1`, expected struct FeedbackReviewInput"},
      {{{"/feedback/review", "[\"t\",true,null]"}},
       "invalid length 3, expected struct FeedbackReviewInput with 4 elements"},
      {{{"/feedback/review/testimonialConsent", "\"true\""}}, "invalid type: string \"true\", expected a boolean"},
      {{{"/feedback/review/testimonialConsent", "1"}}, "invalid type: integer `1`, expected a boolean"},
      {{{"/feedback/review/text", nullptr}}, "missing field `text`"},
      {{{"/diagnosis", "{}"}}, "missing field `outcome`"},
      {{{"/diagnosis", "{\"outcome\":\"x\"}"}}, "missing field `secondaryLabels`"},
      {{{"/diagnosis/outcome", "null"}}, "invalid type: null, expected a string"},
      {{{"/diagnosis/primaryConfidence", "0.8"}}, "invalid type: floating point `0.8`, expected a string"},
      {{{"/diagnosis/secondaryLabels", "null"}}, "invalid type: null, expected a sequence"},
      {{{"/diagnosis/secondaryLabels", "[\"a\",null]"}}, "invalid type: null, expected a string"},
      {{{"/recommendation", "{\"severity\":\"low\"}"}}, "missing field `actionLabels`"},
      {{{"/recommendation", "{\"actionLabels\":[]}"}}, "missing field `instrumentationLabels`"},
      {{{"/recommendation", "{\"actionLabels\":[],\"instrumentationLabels\":[]}"}}, "missing field `guardrailLabels`"},
      {{{"/runShape/totalSteps", "-1"}}, "invalid value: integer `-1`, expected u64"},
      {{{"/runShape/totalSteps", "3.0"}}, "invalid type: floating point `3.0`, expected u64"},
      {{{"/runShape/totalSteps", "1e3"}}, "invalid type: floating point `1000.0`, expected u64"},
      {{{"/runShape/totalSteps", "18446744073709551616"}},
       "invalid type: floating point `1.8446744073709552e+19`, expected u64"},
      {{{"/runShape/wallTimeMs", "\"x\""}, {"/runShape/totalSteps", "-1"}},
       "invalid value: integer `-1`, expected u64"},
      {{{"/runShape/failedStepIndex", "9223372036854775808"}},
       "invalid value: integer `9223372036854775808`, expected i64"},
      {{{"/runShape/failedStepIndex", "-9223372036854775809"}},
       "invalid type: floating point `-9.223372036854776e+18`, expected i64"},
      {{{"/runShape/totalTokens", "-0"}}, "invalid type: floating point `-0.0`, expected u64"},
      {{{"/runShape/totalCost", "\"0.5\""}}, "invalid type: string \"0.5\", expected f64"},
      {{{"/stepSummary", "null"}}, "invalid type: null, expected a sequence"},
      {{{"/stepSummary/0/stepIndex", nullptr}}, "missing field `stepIndex`"},
      {{{"/stepSummary/0/stepIndex", "null"}}, "invalid type: null, expected i64"},
      {{{"/stepSummary/1/durationMs", "-0"}}, "invalid type: floating point `-0.0`, expected u64"},
      {{{"/stepSummary/0", "[0,\"tool\"]"}}, "invalid length 2, expected struct FeedbackStepSummary with 4 elements"},
      {{{"/stepSummary/0", "[0,\"tool\",\"ok\",1,5]"}}, "invalid length 5, expected fewer elements in array"},
  };
  for (const Case& c : cases) {
    // A fresh sample for every case, so changes never carry over between rows.
    Json j = feedback_json();
    for (const Change& change : c.changes) apply(change, j);
    // The trace shows the whole mutated document, because the pointers alone do not show how
    // multiple changes combine.
    SCOPED_TRACE(to_json_text(j));
    auto record = read_feedback_argument(j);
    ASSERT_FALSE(record);
    EXPECT_EQ(record.error(), c.error);
  }
}

TEST(FeedbackRecordTest, ArgumentReaderAcceptsTheEdgesOfEachKind) {
  struct Case {
    Change change;
    const char* written;  // the member as written back, or null when absent from the text
  };
  // Boundaries accepted: u32 0 and 4294967295, u64 maximum and i64 minimum. Every runShape member
  // is optional, so `{}` or six nulls write back as all-null. Misspelled or differently cased keys
  // are ignored. An integral totalCost is written as 3.0. Exponent form starts at 1e16 and at
  // 0.000001, while 1e15 and 0.00001 stay positional. An absent review and a null review both
  // write null. An empty expectedLabel stays distinct from null. U+001F is written back as an
  // escape.
  const Case cases[] = {
      {{"/schemaVersion", "4294967295"}, "\"schemaVersion\":4294967295"},
      {{"/schemaVersion", "0"}, "\"schemaVersion\":0"},
      {{"/runShape", "{}"},
       "\"runShape\":{\"totalSteps\":null,\"traceDurationMs\":null,\"wallTimeMs\":null,"
       "\"totalTokens\":null,\"totalCost\":null,\"failedStepIndex\":null}"},
      {{"/runShape", "[null,null,null,null,null,null]"},
       "\"runShape\":{\"totalSteps\":null,\"traceDurationMs\":null,\"wallTimeMs\":null,"
       "\"totalTokens\":null,\"totalCost\":null,\"failedStepIndex\":null}"},
      {{"/runShape", "{\"TotalSteps\":4,\"steps\":5}"}, "\"runShape\":{\"totalSteps\":null,"},
      {{"/runShape/totalSteps", "18446744073709551615"}, "\"totalSteps\":18446744073709551615,"},
      {{"/runShape/failedStepIndex", "-9223372036854775808"}, "\"failedStepIndex\":-9223372036854775808}"},
      {{"/runShape/totalCost", "3"}, "\"totalCost\":3.0,"},
      {{"/runShape/totalCost", "1e16"}, "\"totalCost\":1e+16,"},
      {{"/runShape/totalCost", "1e15"}, "\"totalCost\":1000000000000000.0,"},
      {{"/runShape/totalCost", "0.000001"}, "\"totalCost\":1e-6,"},
      {{"/runShape/totalCost", "0.00001"}, "\"totalCost\":0.00001,"},
      {{"/feedback/review", "null"}, "\"review\":null}"},
      {{"/feedback/review", nullptr}, "\"review\":null}"},
      {{"/feedback/expectedLabel", "\"\""}, "\"expectedLabel\":\"\","},
      {{"/feedback/note", "\"\\u001f\""}, "\"note\":\"\\u001f\","},
      {{"/diagnosis/primaryLabel", "null"}, "\"primaryLabel\":null,"},
      {{"/diagnosis/secondaryLabels", "[]"}, "\"secondaryLabels\":[]}"},
      {{"/stepSummary", "[]"}, "\"stepSummary\":[]}"},
      {{"/stepSummary/0", "[7,\"tool\",\"ok\",9]"},
       "{\"stepIndex\":7,\"stepType\":\"tool\",\"status\":\"ok\",\"durationMs\":9}"},
      {{"/unknownTop", "{\"x\":1}"}, nullptr},
      {{"/runRef/extra", "1"}, nullptr},
      {{"/feedback/review/extra", "[1]"}, nullptr},
      {{"/feedback/extra", "1"}, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.change.pointer);
    Json input = changed(c.change);
    auto record = read_feedback_argument(input);
    ASSERT_TRUE(record) << record.error();
    std::string text = to_json_text(*record);
    // A non-null `written` only has to appear somewhere in the output. A null means the change
    // must leave no trace, so the whole text equals the sample.
    if (c.written != nullptr) {
      EXPECT_NE(text.find(c.written), std::string::npos) << text;
    } else {
      EXPECT_EQ(text, kFeedbackText);
    }
    // Every accepted input must also pass through the stored-text reader and write the same bytes
    // a second time.
    auto again = parse_feedback_payload(text);
    ASSERT_TRUE(again) << again.error();
    EXPECT_EQ(*again, *record);
    EXPECT_EQ(to_json_text(*again), text);
  }
}

// The rating's twelve values in declaration order.
Json array_form(const Json& object) {
  Json array = Json::array();
  // The array form is read by position, so this key order must match the record's field order
  // exactly, or values would land in the wrong fields.
  for (const char* key : {"schemaVersion", "createdAt", "appVersion", "engineVersion", "analysisMode", "traceFormat",
                          "runRef", "feedback", "diagnosis", "recommendation", "runShape", "stepSummary"}) {
    array.push_back(object[key]);
  }
  return array;
}

TEST(FeedbackRecordTest, ArrayFormReadsLikeTheObjectForm) {
  Json object = feedback_json();
  Json array = array_form(object);
  auto from_array = read_feedback_argument(array);
  ASSERT_TRUE(from_array) << from_array.error();
  EXPECT_EQ(*from_array, sample_feedback());

  // Dropping the last element gives 11 of 12. One extra element produces a different message,
  // worded as too many elements rather than as a count.
  Json short_array = array;
  short_array.erase(short_array.end() - 1);
  EXPECT_EQ(read_feedback_argument(short_array).error(),
            "invalid length 11, expected struct DiagnosisFeedbackInput with 12 elements");
  Json long_array = array;
  long_array.push_back(1);
  EXPECT_EQ(read_feedback_argument(long_array).error(), "invalid length 13, expected fewer elements in array");
  // A scalar at the top level is a type error. An empty object fails on the first required key.
  EXPECT_EQ(read_feedback_argument(Json(5)).error(),
            "invalid type: integer `5`, expected struct DiagnosisFeedbackInput");
  EXPECT_EQ(read_feedback_argument(Json::object()).error(), "missing field `schemaVersion`");

  // Keys match case-sensitively: `SchemaVersion` is an unknown key and is ignored, so
  // schemaVersion is reported missing.
  Json wrong_case = object;
  wrong_case["SchemaVersion"] = wrong_case["schemaVersion"];
  wrong_case.erase("schemaVersion");
  EXPECT_EQ(read_feedback_argument(wrong_case).error(), "missing field `schemaVersion`");
}

// Stored text: `from` replaced once by `to` in the sample's text.
std::string stored(std::string_view from, std::string_view to) {
  std::string text(kFeedbackText);
  std::size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  // When `from` is not found, the test fails but the unchanged sample text is still returned.
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// " at line 1 column C" where C is the 1-based column of the last byte of the
// first occurrence of `marker` in `text`.
std::string at_end_of(const std::string& text, std::string_view marker) {
  std::size_t at = text.find(marker);
  EXPECT_NE(at, std::string::npos) << marker;
  // at is the 0-based start, so at + size is the 1-based column of the marker's last byte. For
  // example, a marker at offset 10 with length 5 covers bytes 10 to 14, and the last byte is
  // column 15. The sample has no newlines, so the line is always 1.
  return " at line 1 column " + std::to_string(at + marker.size());
}

TEST(FeedbackRecordTest, StoredTextIsReadInDocumentOrderWithPositions) {
  struct Case {
    std::string text;
    std::string marker;  // the message's position: the last byte of this
    const char* error;
  };
  // The duplicate is reported at the end of the second `outcome` key, before its value is read.
  const std::string duplicate = stored("\"outcome\":\"failed\"", "\"outcome\":\"failed\",\"outcome\":\"failed\"");
  // Stored text is checked in document order, unlike the argument reader. Here wallTimeMs comes
  // first, so its error wins over totalSteps even though totalSteps sorts first.
  const std::string wall_first =
      stored("\"totalSteps\":3,\"traceDurationMs\":1500,\"wallTimeMs\":1600", "\"wallTimeMs\":\"x\",\"totalSteps\":-1");
  // The same two wrong values appear in both orders, and whichever comes first in the text is
  // reported.
  const std::string both_wrong = stored("\"appVersion\":\"0.2.1\"", "\"appVersion\":3,\"traceFormat\":4");
  const std::string trace_first = stored("\"appVersion\":\"0.2.1\"", "\"traceFormat\":4,\"appVersion\":3");
  // A five-element step array gives `trailing characters` at the extra element here, where the
  // argument reader reported `invalid length 5`.
  const std::string long_step =
      stored("{\"stepIndex\":0,\"stepType\":\"retrieval\",\"status\":\"ok\",\"durationMs\":500}",
             "[0,\"retrieval\",\"ok\",500,7]");
  // The trailing comma is reported at the closing bracket.
  const std::string comma_step =
      stored("{\"stepIndex\":0,\"stepType\":\"retrieval\",\"status\":\"ok\",\"durationMs\":500}",
             "[0,\"retrieval\",\"ok\",500,]");
  const std::string short_step =
      stored("{\"stepIndex\":0,\"stepType\":\"retrieval\",\"status\":\"ok\",\"durationMs\":500}", "[0,\"retrieval\"]");
  // The runShape member is removed together with its comma. The missing field is reported at the
  // last byte of the document, where the top-level object closes.
  const std::string no_shape = stored(
      "\"runShape\":{\"totalSteps\":3,\"traceDurationMs\":1500,\"wallTimeMs\":1600,\"totalTokens\":420,"
      "\"totalCost\":0.125,\"failedStepIndex\":-1},",
      "");
  // The original object stays valid as the value of the unknown key x. The array's length error is
  // reported at its closing bracket.
  const std::string shape_array = stored("\"runShape\":{", "\"runShape\":[],\"x\":{");
  const std::string null_labels = stored("\"secondaryLabels\":[\"Slow step\"]", "\"secondaryLabels\":null");
  // The kind error is reported at the opening brace, before the map's contents are read.
  const std::string object_label = stored("\"secondaryLabels\":[\"Slow step\"]", "\"secondaryLabels\":[{\"a\":1}]");
  // The type error at `[` comes before the `,,` syntax error inside the array is reached.
  const std::string type_before_syntax = stored("\"createdAt\":\"2025-01-02T03:04:05.678Z\"", "\"createdAt\":[1,,]");
  const std::string consent = stored("\"testimonialConsent\":true", "\"testimonialConsent\":\"true\"");
  const std::string review_scalar = stored(
      "{\"text\":\"Great tool\",\"testimonialConsent\":true,\"attribution\":\"first_name\",\"firstName\":\"Ada\"}",
      "7");
  // The value of an unknown key must still be valid JSON: `[1,]` fails with `expected value` at
  // its `]`.
  const std::string bad_unknown = stored("\"runRef\":{", "\"extra\":[1,],\"runRef\":{");
  const Case cases[] = {
      {duplicate, "\"outcome\":\"failed\",\"outcome\"", "duplicate field `outcome`"},
      {wall_first, "\"wallTimeMs\":\"x\"", "invalid type: string \"x\", expected u64"},
      {both_wrong, "\"appVersion\":3", "invalid type: integer `3`, expected a string"},
      {trace_first, "\"traceFormat\":4", "invalid type: integer `4`, expected a string"},
      {long_step, "500,7", "trailing characters"},
      {comma_step, "500,]", "trailing comma"},
      {short_step, "[0,\"retrieval\"]", "invalid length 2, expected struct FeedbackStepSummary with 4 elements"},
      {no_shape, "}]}", "missing field `runShape`"},
      {shape_array, "\"runShape\":[]", "invalid length 0, expected struct FeedbackRunShape with 6 elements"},
      {null_labels, "\"secondaryLabels\":null", "invalid type: null, expected a sequence"},
      {object_label, "\"secondaryLabels\":[{", "invalid type: map, expected a string"},
      {type_before_syntax, "\"createdAt\":[", "invalid type: sequence, expected a string"},
      {consent, "\"testimonialConsent\":\"true\"", "invalid type: string \"true\", expected a boolean"},
      {review_scalar, "\"review\":7", "invalid type: integer `7`, expected struct FeedbackReviewInput"},
      {bad_unknown, "\"extra\":[1,]", "expected value"},
      {std::string(kFeedbackText) + " x", std::string(kFeedbackText) + " x", "trailing characters"},
      {std::string(kFeedbackText).substr(0, 40), std::string(kFeedbackText).substr(0, 40),
       "EOF while parsing a string"},
  };
  // The last two rows: the trailing ` x` is reported at the x. The 40-byte cut ends inside the
  // createdAt string, so EOF is reported at column 40.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto record = parse_feedback_payload(c.text);
    ASSERT_FALSE(record);
    // Every expected message is the bare error followed by the position suffix.
    EXPECT_EQ(record.error(), c.error + at_end_of(c.text, c.marker));
  }
}

TEST(FeedbackRecordTest, StoredTextAllowsWhiteSpaceRepeatedUnknownKeysAndArrays) {
  // The reader accepts surrounding white space, an unknown key x repeated twice, and white space
  // and a newline around a colon. A repeated known key such as `outcome` fails instead.
  std::string spaced = "\r\n\t " + stored("\"runRef\":{", "\"x\":1,\"x\":2,\"runRef\" :\n {") + " \n";
  auto record = parse_feedback_payload(spaced);
  ASSERT_TRUE(record) << record.error();
  EXPECT_EQ(*record, sample_feedback());

  auto shifted = parse_feedback_payload(stored("\"diagnosis\":", "\n\n  \"diagnosis\": 5, \"d\":"));
  ASSERT_FALSE(shifted);
  EXPECT_EQ(shifted.error(),
            "invalid type: integer `5`, expected struct FeedbackDiagnosisSnapshot at line 3 column 16");

  Json array = array_form(feedback_json());
  auto from_array = parse_feedback_payload(to_json_text(array));
  ASSERT_TRUE(from_array) << from_array.error();
  EXPECT_EQ(*from_array, sample_feedback());
  // Inserting `,1` before the closing bracket makes 13 elements. The error is `trailing
  // characters` at the 1, which is the byte before the final bracket, so column size - 1.
  std::string long_text = to_json_text(array);
  long_text.insert(long_text.size() - 1, ",1");
  EXPECT_EQ(parse_feedback_payload(long_text).error(),
            "trailing characters at line 1 column " + std::to_string(long_text.size() - 1));
}

}  // namespace
}  // namespace quorvel
