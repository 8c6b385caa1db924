/*
 * Tests the adapter that turns OTEL/OpenInference span payloads into a run. Each test builds a
 * small payload, parses it with the shared adapter through the fixture helpers, and compares the
 * resulting run, steps or metrics, mostly as compact JSON text. The cases cover where spans are
 * found, and how a span's name, status, timestamps and attributes become step fields. They also
 * cover how per-span figures add up into the run's metrics. Case tables run under SCOPED_TRACE so
 * that a failure names the input that caused it.
 */
#include "ingest/adapters/otel_openinference.h"

#include <gtest/gtest.h>

#include "adapter_fixtures.h"

namespace quorvel {
namespace {

using testing::json;
using testing::parse_run;
using testing::run_text;
using testing::step_text;

// parse and step_count are called on this const object, so both must be const members.
const OtelOpenInferenceAdapter kAdapter;

// A payload with the one span `span`.
std::string one_span(const std::string& span) { return R"({"spans":[)" + span + "]}"; }

TEST(OtelAdapterTest, EmptySpanListsGiveAnEmptyRun) {
  // With no spans, the run still gets the default id, title and summary. Token and cost totals
  // stay null rather than zero, while total_duration_ms is 0.
  const char* empty_run =
      R"({"id":"otel-run","status":"completed","summary":"Imported from OTEL/OpenInference payload",)"
      R"("title":"OTEL/OpenInference Import","steps":[],)"
      R"("metrics":{"total_duration_ms":0,"total_tokens_in":null,"total_tokens_out":null,"estimated_cost":null}})";
  EXPECT_EQ(run_text(parse_run(kAdapter, R"({"spans":[]})")), empty_run);
  // A payload with an empty resourceSpans list and no spans key yields exactly the same run.
  EXPECT_EQ(run_text(parse_run(kAdapter, R"({"resourceSpans":[]})")), empty_run);
  // An empty source name is used as given: id and title both become the empty string, unlike the
  // first call, which passes no name and gets the defaults.
  NativeRun named = parse_run(kAdapter, R"({"spans":[]})", "");
  EXPECT_EQ(named.id, Json(""));
  EXPECT_EQ(named.title, "");
}

TEST(OtelAdapterTest, GathersSpansInDocumentOrder) {
  struct Case {
    const char* payload;
    std::optional<std::vector<std::string>> names;
  };
  // In the first case, resourceSpans entries that are not objects or lack scopeSpans are skipped,
  // as are scopes without spans, and the rest keep document order. In the second, a top-level
  // spans array wins over resourceSpans. In the third, a spans value that is not an array falls
  // back to resourceSpans. The last three have no usable list, so both parse and step_count give
  // nullopt.
  const Case cases[] = {
      {R"({"resourceSpans":[
          {"scopeSpans":[{"spans":[{"name":"a"},{"name":"b"}]},{"scope":{}},{"spans":[{"name":"c"}]}]},
          "skipped",
          {"resource":{}},
          {"scopeSpans":[{"spans":[{"name":"d"}]}]}]})",
       std::vector<std::string>{"a", "b", "c", "d"}},
      {R"({"spans":[{"name":"x"}],"resourceSpans":[{"scopeSpans":[{"spans":[{"name":"y"}]}]}]})",
       std::vector<std::string>{"x"}},
      {R"({"spans":{},"resourceSpans":[{"scopeSpans":[{"spans":[{"name":"y"}]}]}]})", std::vector<std::string>{"y"}},
      {R"({"spans":{},"resourceSpans":3})", std::nullopt},
      {R"({"openinference":{}})", std::nullopt},
      {R"([{"name":"x"}])", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.payload);
    Json value = json(c.payload);
    auto count = kAdapter.step_count(value);
    // step_count reads the value before parse takes it by move, and its answer must match the
    // parsed step count.
    auto run = kAdapter.parse(std::move(value), std::nullopt);
    ASSERT_EQ(run.has_value(), c.names.has_value());
    if (!run) {
      EXPECT_EQ(count, std::nullopt);
      continue;
    }
    EXPECT_EQ(count, run->steps.size());
    std::vector<std::string> names;
    // A span without a name shows as "?", so a missing name cannot pass for an expected one.
    for (const NativeStep& step : run->steps) names.push_back(step.display_name.value_or("?"));
    EXPECT_EQ(names, *c.names);
  }
}

TEST(OtelAdapterTest, StepTypeComesFromKeywordsInTheName) {
  struct Case {
    const char* name;
    const char* step_type;
  };
  // The step type comes from a keyword inside the name, ignoring case. Names holding Search or
  // Retriever give retrieve. "search tool" shows that retrieve is checked before tool. "ÜBERPLAN"
  // shows that a leading non-ASCII letter does not stop the rest from matching. A name with no
  // keyword, or a null name, gives the generic span type.
  const Case cases[] = {
      {R"("VectorSearch")", "retrieve"}, {R"("Retriever")", "retrieve"}, {R"("ToolCall")", "tool"},
      {R"("Reasoning step")", "reason"}, {R"("Planner")", "plan"},       {R"("ChatCompletion")", "span"},
      {R"("search tool")", "retrieve"},  {R"("ÜBERPLAN")", "plan"},      {"null", "span"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NativeRun run = parse_run(kAdapter, one_span(std::string(R"({"name":)") + c.name + "}"));
    EXPECT_EQ(run.steps.at(0).step_type, c.step_type);
  }
}

TEST(OtelAdapterTest, StatusComesFromTheStatusCode) {
  struct Case {
    const char* status;
    std::optional<std::string> word;
  };
  // Integer code 2 maps to failed, and the other integers tried, including a negative one, map to
  // success. A text code is copied lowercased. A float such as 2.0, an integer past the signed
  // 64-bit range, a boolean, null, a missing code or a status that is not an object all leave the
  // step with no status.
  const Case cases[] = {
      {R"({"code":2})", "failed"},
      {R"({"code":0})", "success"},
      {R"({"code":1})", "success"},
      {R"({"code":3})", "success"},
      {R"({"code":-2})", "success"},
      {R"({"code":"Error"})", "error"},
      {R"({"code":"STATUS_CODE_ERROR"})", "status_code_error"},
      {R"({"code":2.0})", std::nullopt},
      {R"({"code":9223372036854775808})", std::nullopt},
      {R"({"code":true})", std::nullopt},
      {R"({"code":null})", std::nullopt},
      {R"({"message":"bad"})", std::nullopt},
      {"2", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    NativeRun run = parse_run(kAdapter, one_span(std::string(R"({"status":)") + c.status + "}"));
    EXPECT_EQ(run.steps.at(0).status, c.word);
  }
}

TEST(OtelAdapterTest, DurationIsNanosecondTextsTruncatedToMilliseconds) {
  struct Case {
    const char* start;
    const char* end;
    std::optional<std::uint64_t> ms;
  };
  // Both timestamps must be JSON strings of decimal digits, with an optional leading plus. The
  // difference is divided by one million and truncated, so 2,500,000 ns and 2,999,999 ns both give
  // 2 ms, and +1000000 to 5000000 gives 4. An end before the start, bare numbers, an empty or
  // sign-only text, an exponent or a leading space leaves the duration unset.
  const Case cases[] = {
      {R"("1700000000000000000")", R"("1700000000002500000")", 2},
      {R"("1700000000000000000")", R"("1700000000002999999")", 2},
      {R"("1700000000000000000")", R"("1700000000000000000")", 0},
      {R"("+1000000")", R"("5000000")", 4},
      {R"("0")", R"("340282366920938463463374607431768211455")", std::nullopt},  // beyond 64-bit ms
      {R"("0")", R"("340282366920938463463374607431768211456")", std::nullopt},  // beyond 128 bits
      {R"("5000000")", R"("1000000")", std::nullopt},
      {"1000000", "5000000", std::nullopt},
      {R"("")", R"("5000000")", std::nullopt},
      {R"("+")", R"("5000000")", std::nullopt},
      {R"("1e6")", R"("5000000")", std::nullopt},
      {R"(" 1000000")", R"("5000000")", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.start) + " " + c.end);
    NativeRun run = parse_run(
        kAdapter, one_span(std::string(R"({"startTimeUnixNano":)") + c.start + R"(,"endTimeUnixNano":)" + c.end + "}"));
    EXPECT_EQ(run.steps.at(0).duration_ms, c.ms);
    // The run total adds only known step durations, so an unset duration counts as 0.
    EXPECT_EQ(run.metrics->total_duration_ms, c.ms.value_or(0));
  }
}

TEST(OtelAdapterTest, TokenAndCostFiguresComeFromTheLastMatchingAttribute) {
  struct Case {
    const char* attributes;
    const char* metadata;
  };
  // Each attribute is a key/value record whose value object holds intValue, stringValue or
  // doubleValue. Prompt and completion counts add into token_count (120 + 30 = 150) unless a total
  // attribute gives it (200). For a repeated key, the last record decides even when it is
  // unreadable, resetting the figure to null. A numeric stringValue or an unwrapped value is
  // unreadable, while intValue "x" beside stringValue "+8" still gives 8. Non-object records and
  // records without a key are skipped, and keys match case-sensitively. Costs take integers and
  // number texts as doubles, but not booleans or "inf".
  const Case cases[] = {
      {R"([{"key":"llm.token_count.prompt","value":{"intValue":"120"}},
           {"key":"llm.token_count.completion","value":{"intValue":30}}])",
       R"({"completion_tokens":30,"estimated_cost":null,"prompt_tokens":120,"token_count":150})"},
      {R"([{"key":"llm.token_count.prompt","value":{"intValue":"120"}},
           {"key":"llm.token_count.completion","value":{"intValue":30}},
           {"key":"llm.token_count.total","value":{"intValue":"200"}}])",
       R"({"completion_tokens":30,"estimated_cost":null,"prompt_tokens":120,"token_count":200})"},
      {R"([{"key":"prompt_tokens","value":{"intValue":5}},{"key":"prompt_tokens","value":{"stringValue":"many"}}])",
       R"({"completion_tokens":null,"estimated_cost":null,"prompt_tokens":null,"token_count":null})"},
      {R"([{"key":"llm.prompt_tokens","value":{"intValue":"x","stringValue":"+8"}}])",
       R"({"completion_tokens":null,"estimated_cost":null,"prompt_tokens":8,"token_count":null})"},
      {R"([{"key":"llm.prompt_tokens","value":{"stringValue":8}}])",
       R"({"completion_tokens":null,"estimated_cost":null,"prompt_tokens":null,"token_count":null})"},
      {R"([{"key":"prompt_tokens","value":{"intValue":5}},{"key":"prompt_tokens","value":7}])",
       R"({"completion_tokens":null,"estimated_cost":null,"prompt_tokens":null,"token_count":null})"},
      {R"([{"key":"total_tokens","value":{"intValue":9}},"skip",{"value":{"intValue":1}},{"key":"Prompt_Tokens","value":{"intValue":1}}])",
       R"({"completion_tokens":null,"estimated_cost":null,"prompt_tokens":null,"token_count":9})"},
      {R"([{"key":"llm.cost.total","value":{"doubleValue":0.002}}])",
       R"({"completion_tokens":null,"estimated_cost":0.002,"prompt_tokens":null,"token_count":null})"},
      {R"([{"key":"cost_usd","value":{"stringValue":"0.5"}}])",
       R"({"completion_tokens":null,"estimated_cost":0.5,"prompt_tokens":null,"token_count":null})"},
      {R"([{"key":"cost","value":{"intValue":3}}])",
       R"({"completion_tokens":null,"estimated_cost":3.0,"prompt_tokens":null,"token_count":null})"},
      {R"([{"key":"cost","value":{"intValue":"4"}}])",
       R"({"completion_tokens":null,"estimated_cost":4.0,"prompt_tokens":null,"token_count":null})"},
      {R"([{"key":"cost","value":{"doubleValue":1}},{"key":"estimated_cost","value":{"boolValue":true}}])",
       R"({"completion_tokens":null,"estimated_cost":null,"prompt_tokens":null,"token_count":null})"},
      {R"([{"key":"cost","value":{"stringValue":"inf"}}])",
       R"({"completion_tokens":null,"estimated_cost":null,"prompt_tokens":null,"token_count":null})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.attributes);
    NativeRun run = parse_run(kAdapter, one_span(std::string(R"({"attributes":)") + c.attributes + "}"));
    EXPECT_EQ(to_json_text(*run.steps.at(0).metadata), c.metadata);
  }
  // Attributes given as an object keyed by name instead of a list are not read, so every figure
  // stays null.
  NativeRun keyed = parse_run(kAdapter, one_span(R"({"attributes":{"prompt_tokens":{"intValue":5}}})"));
  EXPECT_EQ(to_json_text(*keyed.steps.at(0).metadata),
            R"({"completion_tokens":null,"estimated_cost":null,"prompt_tokens":null,"token_count":null})");
}

TEST(OtelAdapterTest, RunTotalsSumTheSpans) {
  // Builds one span whose attribute list holds a prompt_tokens record, a cost record, both or
  // neither, depending on which arguments are non-null.
  auto span = [](const char* prompt, const char* cost) {
    std::string attrs = "[";
    if (prompt) attrs += std::string(R"({"key":"prompt_tokens","value":{"intValue":)") + prompt + "}}";
    if (prompt && cost) attrs += ",";
    if (cost) attrs += std::string(R"({"key":"cost","value":{"doubleValue":)") + cost + "}}";
    return std::string(R"({"attributes":)") + attrs + "]}";
  };
  struct Case {
    std::string payload;
    const char* metrics;
  };
  // Token totals that sum to zero come out as null: 10 + 0 stays 10, but 0 + 0 becomes null. A
  // zero cost is kept as 0.0. Costs add across spans (0.25 + 0.5 = 0.75), and a span without
  // figures adds nothing. No case has completion counts, so total_tokens_out stays null.
  const Case cases[] = {
      {R"({"spans":[)" + span("10", nullptr) + "," + span("0", nullptr) + "]}",
       R"({"total_duration_ms":0,"total_tokens_in":10,"total_tokens_out":null,"estimated_cost":null})"},
      {R"({"spans":[)" + span("0", nullptr) + "," + span("0", nullptr) + "]}",
       R"({"total_duration_ms":0,"total_tokens_in":null,"total_tokens_out":null,"estimated_cost":null})"},
      {R"({"spans":[)" + span(nullptr, "0") + "]}",
       R"({"total_duration_ms":0,"total_tokens_in":null,"total_tokens_out":null,"estimated_cost":0.0})"},
      {R"({"spans":[)" + span(nullptr, "0.25") + "," + span("3", "0.5") + "," + span(nullptr, nullptr) + "]}",
       R"({"total_duration_ms":0,"total_tokens_in":3,"total_tokens_out":null,"estimated_cost":0.75})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.payload);
    NativeRun run = parse_run(kAdapter, c.payload);
    EXPECT_EQ(to_json_text(run.metrics), c.metrics);
  }
}

TEST(OtelAdapterTest, WritesTheWholeStep) {
  // A failing tool span with timestamps and one attribute, followed by a bare string that is not
  // an object.
  NativeRun run = parse_run(kAdapter, R"({"spans":[
      {"name":"ToolCall","status":{"code":2,"message":"x"},"startTimeUnixNano":"1000000","endTimeUnixNano":"4000000",
       "attributes":[{"key":"completion_tokens","value":{"intValue":"7"}}]},
      "odd"]})");
  ASSERT_EQ(run.steps.size(), 2u);
  // The step id and index are the span's position, and the summary repeats the name. (4000000 -
  // 1000000) / 1000000 gives 3 ms. The status message is not copied into error_message, and
  // raw_output is the whole span with its keys sorted.
  EXPECT_EQ(step_text(run.steps[0]),
            R"({"id":0,"step_index":0,"step_type":"tool","display_name":"ToolCall","summary":"ToolCall",)"
            R"("status":"failed","duration_ms":3,"error_message":null,"raw_input":null,)"
            R"("raw_output":{"attributes":[{"key":"completion_tokens","value":{"intValue":"7"}}],)"
            R"("endTimeUnixNano":"4000000","name":"ToolCall","startTimeUnixNano":"1000000",)"
            R"("status":{"code":2,"message":"x"}},)"
            R"("metadata":{"completion_tokens":7,"estimated_cost":null,"prompt_tokens":null,"token_count":null}})");
  // A non-object span still becomes a step: generic type, default summary text, no name, status or
  // duration, and the value itself as raw_output.
  EXPECT_EQ(step_text(run.steps[1]),
            R"({"id":1,"step_index":1,"step_type":"span","display_name":null,"summary":"OTEL/OpenInference span",)"
            R"("status":null,"duration_ms":null,"error_message":null,"raw_input":null,"raw_output":"odd",)"
            R"("metadata":{"completion_tokens":null,"estimated_cost":null,"prompt_tokens":null,"token_count":null}})");
  // The run metrics take the 3 ms duration, and the 7 completion tokens count as tokens out.
  EXPECT_EQ(to_json_text(run.metrics),
            R"({"total_duration_ms":3,"total_tokens_in":null,"total_tokens_out":7,"estimated_cost":null})");
}

}  // namespace
}  // namespace quorvel
