// Small helpers for the adapter tests: JSON fixtures from text, and runs
// compared through their written form.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "base/json.h"
#include "ingest/adapters/import_adapter.h"
#include "records/run.h"

namespace quorvel::testing {

inline Json json(std::string_view text) {
  auto value = parse_json(text);
  EXPECT_TRUE(value) << value.error() << " in " << text;
  return value ? *value : Json();
}

inline std::string run_text(const NativeRun& run) { return to_json_text(run); }

inline std::string step_text(const NativeStep& step) { return to_json_text(step); }

// Parses `payload` with `adapter`; fails the test when it gives no run.
inline NativeRun parse_run(const ImportAdapter& adapter, std::string_view payload,
                           const std::optional<std::string>& source_name = std::nullopt) {
  Json value = json(payload);
  auto count = adapter.step_count(value);
  auto run = adapter.parse(std::move(value), source_name);
  EXPECT_TRUE(run.has_value()) << payload;
  if (!run) return NativeRun{};
  EXPECT_EQ(count, run->steps.size()) << payload;
  return *run;
}

// Expects `adapter` to make no run, and to count no steps, of each payload.
inline void expect_no_run(const ImportAdapter& adapter, std::initializer_list<const char*> payloads) {
  for (const char* payload : payloads) {
    SCOPED_TRACE(payload);
    Json value = json(payload);
    EXPECT_EQ(adapter.step_count(value), std::nullopt);
    EXPECT_FALSE(adapter.parse(std::move(value), "name"));
  }
}

}  // namespace quorvel::testing
