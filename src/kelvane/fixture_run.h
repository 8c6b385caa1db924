// A fixture file's run: the flat layout the scenario fixtures are written in
// (a `run` object with a few run fields beside a top-level `steps` array),
// turned into the engine's NativeRun.
//
// Every value is taken by its JSON type; a value of another type leaves its
// field absent and never fails. No size limit applies.
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "base/json.h"
#include "records/run.h"

namespace quorvel::kelvane {

// The run read from the parsed fixture `fixture`. Its id is `name` as a JSON
// text; its metrics always hold total_duration_ms, the steps' summed
// duration (saturating at the largest unsigned 64-bit value), and the run's
// total_cost as estimated_cost.
// Fails with "\"fixture.run missing\"" when the fixture is not an object or
// has no `run` object, then with "\"fixture.steps missing\"" when it has no
// top-level `steps` array. Reads nothing from disk.
[[nodiscard]] std::expected<NativeRun, std::string> load_fixture_run(std::string_view name, const Json& fixture);

}  // namespace quorvel::kelvane
