// The trace import on the largest payloads it accepts (5 MiB of compact JSON),
// against a bare parse of the same bytes.
//
// Peak memory: ru_maxrss is the whole process's high-water mark, so run one
// benchmark per process to read it, e.g.
//   build/quorvel_bench --benchmark_filter='BM_ImportTrace/otel$'
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdio>
#include <string>

#include "base/json.h"
#include "ingest/import_trace.h"
#include "main/dispatcher.h"

namespace quorvel {
namespace {

constexpr std::size_t kTargetBytes = 5'200'000;  // just under the 5,242,880-byte limit

std::string padded(std::size_t n, char c) { return std::string(n, c); }

// One OTLP span of about 1 KB with OpenInference attributes.
std::string otel_span(std::size_t i) {
  const std::string id = std::to_string(i);
  const std::string start = std::to_string(1'700'000'000'000'000'000ull + i * 3'000'000ull);
  const std::string end = std::to_string(1'700'000'000'000'000'000ull + i * 3'000'000ull + 2'500'000ull);
  const char* names[] = {"VectorSearch", "ToolCall", "Reasoning step", "Planner", "ChatCompletion"};
  auto attr_int = [](const char* key, std::size_t v) {
    return std::string(R"({"key":")") + key + R"(","value":{"intValue":")" + std::to_string(v) + R"("}})";
  };
  auto attr_text = [](const char* key, const std::string& v) {
    return std::string(R"({"key":")") + key + R"(","value":{"stringValue":")" + v + R"("}})";
  };
  return R"({"traceId":"5b8efff798038103d269b633813fc60c","spanId":")" + padded(12, 'a') + id +
         R"(","parentSpanId":"eee19b7ec3c1b174","name":")" + names[i % 5] + R"(","kind":1,)" +
         R"("startTimeUnixNano":")" + start + R"(","endTimeUnixNano":")" + end + R"(",)" + R"("status":{"code":)" +
         (i % 17 == 0 ? "2" : "1") + R"(},"attributes":[)" + attr_int("llm.token_count.prompt", 100 + i % 50) + "," +
         attr_int("llm.token_count.completion", 20 + i % 7) + "," +
         R"({"key":"llm.cost.total","value":{"doubleValue":0.00125}},)" +
         attr_text("llm.model_name", "gpt-like-model") + "," + attr_text("openinference.span.kind", "LLM") + "," +
         attr_text("input.value", "question " + id + " " + padded(360, 'q')) + "," +
         attr_text("output.value", "answer " + id + " " + padded(280, 'r')) + "]}";
}

// An OTLP trace of as many ~1 KB spans as fit in the target size.
std::string otel_trace() {
  std::string spans;
  for (std::size_t i = 0;; ++i) {
    std::string span = otel_span(i);
    if (spans.size() + span.size() + 200 > kTargetBytes) break;
    if (!spans.empty()) spans += ",";
    spans += span;
  }
  return R"({"resourceSpans":[{"resource":{"attributes":[]},"scopeSpans":[{"scope":{"name":"bench"},"spans":[)" +
         spans + "]}]}]}";
}

// An array of two-byte items ("0,"): millions of steps, which the import refuses.
std::string small_items() {
  std::string out = "[0";
  while (out.size() + 3 < kTargetBytes) out += ",0";
  return out + "]";
}

// An array of 5,000 objects of about 1 KB: the most steps a run may have.
std::string generic_items() {
  std::string out = "[";
  for (std::size_t i = 0; i < 5'000; ++i) {
    if (i) out += ",";
    out += R"({"index":)" + std::to_string(i) + R"(,"kind":"log","text":")" + padded(1'000, 'x') + R"("})";
  }
  return out + "]";
}

enum Payload { kOtel, kSmallItems, kGenericItems };

const std::string& payload_text(int which) {
  static const std::string otel = otel_trace();
  static const std::string small = small_items();
  static const std::string generic = generic_items();
  return which == kOtel ? otel : which == kSmallItems ? small : generic;
}

void report(benchmark::State& state, std::size_t bytes) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  state.counters["peak_rss_MiB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
  state.counters["payload_MiB"] = static_cast<double>(bytes) / (1024.0 * 1024.0);
}

void BM_ParseJson(benchmark::State& state, int which) {
  const std::string& text = payload_text(which);
  for (auto _ : state) {
    auto value = parse_json(text);
    if (!value) state.SkipWithError(value.error().c_str());
    benchmark::DoNotOptimize(value);
  }
  report(state, text.size());
}

// The whole call as the desktop program makes it: the request text is parsed
// and handed to the dispatcher, which answers with the reply text.
void BM_ImportTrace(benchmark::State& state, int which) {
  const std::string request = R"({"request":{"payload":)" + payload_text(which) + "}}";
  std::size_t reply_bytes = 0;
  std::string outcome;
  for (auto _ : state) {
    auto payload = parse_json(request);
    CommandCall call;
    call.name = "import_trace";
    call.payload = std::move(*payload);
    call.responder = Responder([&](Reply reply) {
      reply_bytes = reply ? reply->size() : 0;
      outcome = reply ? "ok" : reply.error();
    });
    benchmark::DoNotOptimize(dispatch_command(std::move(call)));
  }
  state.SetLabel(outcome);
  state.counters["reply_MiB"] = static_cast<double>(reply_bytes) / (1024.0 * 1024.0);
  report(state, request.size());
}

// The import alone, on a payload parsed beforehand.
void BM_ImportOnly(benchmark::State& state, int which) {
  const Json parsed = *parse_json(payload_text(which));
  for (auto _ : state) {
    state.PauseTiming();
    ImportTraceRequest request;
    request.payload = parsed;
    state.ResumeTiming();
    Reply reply = import_trace(std::move(request));
    benchmark::DoNotOptimize(reply);
  }
  report(state, payload_text(which).size());
}

#define QUORVEL_IMPORT_BENCH(fn)                                                  \
  BENCHMARK_CAPTURE(fn, otel, kOtel)->Unit(benchmark::kMillisecond);              \
  BENCHMARK_CAPTURE(fn, small_items, kSmallItems)->Unit(benchmark::kMillisecond); \
  BENCHMARK_CAPTURE(fn, generic_5000, kGenericItems)->Unit(benchmark::kMillisecond)

QUORVEL_IMPORT_BENCH(BM_ParseJson);
QUORVEL_IMPORT_BENCH(BM_ImportTrace);
QUORVEL_IMPORT_BENCH(BM_ImportOnly);

}  // namespace
}  // namespace quorvel
