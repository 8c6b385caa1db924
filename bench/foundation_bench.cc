// The costs every import and every store operation pays: the compact text and
// digest of a large trace, its size check, and field encryption of a large
// value.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "base/json.h"
#include "base/json_size.h"
#include "records/limits.h"
#include "store/crypto.h"

namespace quorvel {
namespace {

// A trace in the shape agents write: spans with ids, timings, attributes and
// message texts with escapes and non-ASCII letters, about `bytes` long.
Json make_trace(std::size_t bytes) {
  Json spans = Json::array();
  std::size_t size = 0;
  for (std::uint64_t i = 0; size < bytes; ++i) {
    Json span = {
        {"span_id", "span-" + std::to_string(i)},
        {"parent_id", i == 0 ? Json(nullptr) : Json("span-" + std::to_string(i / 2))},
        {"name", i % 3 == 0 ? "retrieve_documents" : (i % 3 == 1 ? "call_tool" : "llm.generate")},
        {"start_time_ms", 1718000000000ull + i * 137},
        {"duration_ms", 40 + i % 900},
        {"status", i % 17 == 0 ? "error" : "ok"},
        {"attributes",
         {{"llm.token_count.prompt", 512 + i % 300},
          {"llm.token_count.completion", 64 + i % 50},
          {"llm.cost", 0.000125 * static_cast<double>(i % 40)},
          {"model", "large-model-2024-06"},
          {"temperature", 0.2}}},
        {"input",
         {{"role", "user"},
          {"content", "Find the invoice for order #" + std::to_string(i) +
                          " and summarise it.\n\"Quoted\" text, tabs\tand accents: café, naïve, 東京."}}},
        {"output",
         {{"role", "assistant"},
          {"content", std::string(600, 'x') + "\nResult: {\"total\": " + std::to_string(i * 3) + "}"}}},
    };
    size += compact_json_size(span) + 1;
    spans.push_back(std::move(span));
  }
  return {{"trace_id", "trace-0001"}, {"spans", std::move(spans)}};
}

const Json& trace_5mib() {
  static const Json trace = make_trace(5 * 1024 * 1024);
  return trace;
}

void BM_CompactWriteAndSha256(benchmark::State& state) {
  const Json& trace = trace_5mib();
  std::size_t bytes = 0;
  for (auto _ : state) {
    const std::string text = to_json_text(trace);
    benchmark::DoNotOptimize(sha256_hex(text));
    bytes = text.size();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
  state.counters["text_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_CompactWriteAndSha256)->Unit(benchmark::kMillisecond);

void BM_CompactWrite(benchmark::State& state) {
  const Json& trace = trace_5mib();
  for (auto _ : state) benchmark::DoNotOptimize(to_json_text(trace));
}
BENCHMARK(BM_CompactWrite)->Unit(benchmark::kMillisecond);

// The size pass first, then one allocation of exactly the right size: what
// an import that checks the payload size before hashing it can do.
void BM_MeasureThenCompactWrite(benchmark::State& state) {
  const Json& trace = trace_5mib();
  for (auto _ : state) {
    std::string text;
    text.reserve(compact_json_size(trace));
    write_json(trace, text);
    benchmark::DoNotOptimize(text);
  }
}
BENCHMARK(BM_MeasureThenCompactWrite)->Unit(benchmark::kMillisecond);

void BM_Sha256(benchmark::State& state) {
  const std::string text = to_json_text(trace_5mib());
  for (auto _ : state) benchmark::DoNotOptimize(sha256(text));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_Sha256)->Unit(benchmark::kMillisecond);

void BM_CheckJsonSize(benchmark::State& state) {
  const Json& trace = trace_5mib();
  for (auto _ : state) benchmark::DoNotOptimize(check_json_size(trace, "Import payload", 5'242'880 * 2));
}
BENCHMARK(BM_CheckJsonSize)->Unit(benchmark::kMillisecond);

// Field encryption runs against a key in a private temporary data folder, so
// that the benchmark never touches the user's real key.
class TempDataHome {
 public:
  TempDataHome() {
    std::string pattern = (std::filesystem::temp_directory_path() / "quorvel-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr) {
      dir_ = pattern;
      setenv("XDG_DATA_HOME", pattern.c_str(), 1);
    }
  }
  ~TempDataHome() {
    std::error_code ignored;
    if (!dir_.empty()) std::filesystem::remove_all(dir_, ignored);
  }

 private:
  std::filesystem::path dir_;
};
TempDataHome temp_data_home;

const std::string kValue64KiB = [] {
  std::string text;
  while (text.size() < 65536) text += "{\"role\":\"tool\",\"content\":\"rows 1-20 of the customer table\"}";
  text.resize(65536);
  return text;
}();

void BM_Encrypt64KiB(benchmark::State& state) {
  KeyCache keys;
  for (auto _ : state) {
    auto stored = encrypt_text(keys, kValue64KiB);
    if (!stored) state.SkipWithError(stored.error().c_str());
    benchmark::DoNotOptimize(stored);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kValue64KiB.size()));
}
BENCHMARK(BM_Encrypt64KiB)->Unit(benchmark::kMicrosecond);

void BM_Decrypt64KiB(benchmark::State& state) {
  KeyCache keys;
  const std::string stored = encrypt_text(keys, kValue64KiB).value_or("");
  for (auto _ : state) {
    auto plain = decrypt_text(keys, stored);
    if (!plain) state.SkipWithError(plain.error().c_str());
    benchmark::DoNotOptimize(plain);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kValue64KiB.size()));
}
BENCHMARK(BM_Decrypt64KiB)->Unit(benchmark::kMicrosecond);

// The same with the key file read on every call, as a lone value is stored.
void BM_EncryptDecrypt64KiBReadingTheKeyFile(benchmark::State& state) {
  for (auto _ : state) {
    auto stored = encrypt_text(kValue64KiB);
    if (!stored) state.SkipWithError(stored.error().c_str());
    benchmark::DoNotOptimize(decrypt_text(stored.value_or("")));
  }
}
BENCHMARK(BM_EncryptDecrypt64KiBReadingTheKeyFile)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace quorvel
