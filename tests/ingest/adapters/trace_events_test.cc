/*
 * Tests the adapter for trace/events payloads: where it finds the event list, how each event's
 * keys fill a step with their fallbacks, and how step durations add up into the run total. Runs
 * are parsed with the shared adapter through the fixture helpers and compared as compact JSON text
 * or field by field.
 */
#include "ingest/adapters/trace_events.h"

#include <gtest/gtest.h>

#include "adapter_fixtures.h"

namespace quorvel {
namespace {

using testing::json;
using testing::parse_run;
using testing::run_text;
using testing::step_text;

const TraceEventsAdapter kAdapter;

TEST(TraceEventsAdapterTest, NamesTheRunAfterTheSource) {
  // Without a source name, the run gets a fixed default id and title. With one, both become the
  // name.
  EXPECT_EQ(
      run_text(parse_run(kAdapter, R"({"events":[]})")),
      R"({"id":"trace-events-run","status":"completed","summary":"Imported from trace/events payload",)"
      R"("title":"Trace Events Import","steps":[],)"
      R"("metrics":{"total_duration_ms":0,"total_tokens_in":null,"total_tokens_out":null,"estimated_cost":null}})");
  NativeRun named = parse_run(kAdapter, R"({"events":[]})", "agent.log");
  EXPECT_EQ(named.id, Json("agent.log"));
  EXPECT_EQ(named.title, "agent.log");
}

TEST(TraceEventsAdapterTest, FindsTheEventList) {
  struct Case {
    const char* payload;
    std::optional<std::size_t> steps;
  };
  // A top-level events array is used whenever present, even if empty. trace.events is read only
  // when the top-level value is not an array. A non-array list, a trace that is itself an array,
  // or a payload that is a bare array gives nullopt from both step_count and parse.
  const Case cases[] = {
      {R"({"events":[{},{}]})", 2},
      {R"({"events":"x","trace":{"events":[{"name":"a"}]}})", 1},
      {R"({"events":[],"trace":{"events":[{}]}})", 0},
      {R"({"trace":{"events":{}}})", std::nullopt},
      {R"({"trace":[{"events":[]}]})", std::nullopt},
      {R"({"events":{}})", std::nullopt},
      {"[]", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.payload);
    Json value = json(c.payload);
    EXPECT_EQ(kAdapter.step_count(value), c.steps);
    auto run = kAdapter.parse(std::move(value), std::nullopt);
    EXPECT_EQ(run.has_value(), c.steps.has_value());
    if (run && c.steps) {
      EXPECT_EQ(run->steps.size(), *c.steps);
    }
  }
  // Checks that the fallback list is the one actually read, by finding its single event's name.
  EXPECT_EQ(parse_run(kAdapter, R"({"events":"x","trace":{"events":[{"name":"a"}]}})").steps[0].display_name, "a");
}

TEST(TraceEventsAdapterTest, MapsEventKeysWithTheirFallbacks) {
  // A primary key wins over its fallback: display_name over name, summary over message,
  // error_message over error. A non-text step_type falls back to type. A raw_output key, even when
  // null, replaces the default raw_output of the whole event. metadata and raw_input are copied
  // whatever their type. A numeric step_index replaces the position as id and index, while a text
  // one is ignored. A non-object event keeps only itself as raw_output.
  struct Case {
    const char* event;
    const char* step;
  };
  // Every event sits at position 2 of the list.
  const Case cases[] = {
      {R"({"type":"tool","name":"search","message":"ok","error":"failed to connect","duration_ms":"120"})",
       R"({"id":2,"step_index":2,"step_type":"tool","display_name":"search","summary":"ok","status":null,)"
       R"("duration_ms":120,"error_message":"failed to connect","raw_input":null,)"
       R"("raw_output":{"duration_ms":"120","error":"failed to connect","message":"ok","name":"search","type":"tool"},)"
       R"("metadata":null})"},
      {R"({"step_type":5,"type":"llm","display_name":"A","name":"B","summary":"S","message":"M",)"
       R"("error_message":"E","error":"F","status":"ok","raw_output":{"r":1}})",
       R"({"id":2,"step_index":2,"step_type":"llm","display_name":"A","summary":"S","status":"ok",)"
       R"("duration_ms":null,"error_message":"E","raw_input":null,"raw_output":{"r":1},"metadata":null})"},
      {R"({"raw_output":null,"metadata":"note","raw_input":[1],"step_index":9})",
       R"({"id":9,"step_index":9,"step_type":null,"display_name":null,"summary":null,"status":null,)"
       R"("duration_ms":null,"error_message":null,"raw_input":[1],"raw_output":null,"metadata":"note"})"},
      {R"({"metadata":{"k":1},"raw_input":{"q":"x"},"step_index":"9"})",
       R"({"id":2,"step_index":2,"step_type":null,"display_name":null,"summary":null,"status":null,)"
       R"("duration_ms":null,"error_message":null,"raw_input":{"q":"x"},)"
       R"("raw_output":{"metadata":{"k":1},"raw_input":{"q":"x"},"step_index":"9"},"metadata":{"k":1}})"},
      {"42", R"({"id":2,"step_index":2,"step_type":null,"display_name":null,"summary":null,"status":null,)"
             R"("duration_ms":null,"error_message":null,"raw_input":null,"raw_output":42,"metadata":null})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.event);
    NativeRun run = parse_run(kAdapter, std::string(R"({"events":[{},{},)") + c.event + "]}");
    ASSERT_EQ(run.steps.size(), 3u);
    EXPECT_EQ(step_text(run.steps[2]), c.step);
  }
}

TEST(TraceEventsAdapterTest, RunDurationIsTheSumOfKnownStepDurations) {
  // The text "50" is read as a number, but a negative duration is not read and drops out of the
  // total: 100 + 50 = 150.
  NativeRun run = parse_run(kAdapter, R"({"events":[{"duration_ms":100},{"duration_ms":"50"},{"duration_ms":-3}]})");
  EXPECT_EQ(run.steps[0].duration_ms, 100u);
  EXPECT_EQ(run.steps[1].duration_ms, 50u);
  EXPECT_EQ(run.steps[2].duration_ms, std::nullopt);
  EXPECT_EQ(run.metrics->total_duration_ms, 150u);
}

}  // namespace
}  // namespace quorvel
