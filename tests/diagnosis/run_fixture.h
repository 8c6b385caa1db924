// Small runs for engine tests, written as JSON text.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "base/json.h"
#include "diagnosis/records.h"
#include "records/run.h"

namespace quorvel::testing {

// The run read from `json`; the test fails when it is not a valid run.
inline NativeRun run_from(const std::string& json) {
  auto value = parse_json(json);
  EXPECT_TRUE(value) << value.error();
  if (!value) return {};
  auto run = read_native_run(*value);
  EXPECT_TRUE(run) << run.error();
  return run ? *run : NativeRun{};
}

inline NativeStep step_from(const std::string& json) {
  auto value = parse_json(json);
  EXPECT_TRUE(value) << value.error();
  if (!value) return {};
  auto step = read_native_step(*value);
  EXPECT_TRUE(step) << step.error();
  return step ? *step : NativeStep{};
}

inline std::string root_cause_json(const std::optional<RootCause>& cause) { return to_json_text(cause); }

}  // namespace quorvel::testing
