// Fitting an imported run into the limits that saving and analysing a run
// apply, so that every run the import answers with is one the later commands
// accept. What can be shortened is, and each shortening is reported; what
// cannot be shortened sensibly is refused with the later command's message.
#pragma once

#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"
#include "records/run.h"

namespace quorvel {

// The levels a command's argument puts above a run: {"request":{"run_a":run}}.
inline constexpr std::size_t kRunArgumentDepth = 2;

// One field that fitting shortened.
struct RunCut {
  std::optional<std::size_t> step;  // the step's position in the run; nullopt for the run's own fields
  std::string_view field;           // the record's key: "title", "step_type", "raw_input", ...
  std::size_t max_bytes;            // the field's limit
  // True when a JSON value was replaced by a text holding the start of its
  // compact JSON text; false when a text was cut.
  bool replaced = false;
};

// Shortens `run` in place, in the order the limits are checked: the run's id
// (a text is cut, any other value replaced), status, summary and title, then
// each step's type, display name, summary, status and error message (cut at
// their limits on a character boundary) and its raw input, raw output and
// metadata (replaced when their compact JSON text is over the limit). Then
// checks what cannot be cut, refusing with the later commands' messages:
// "Run contains too many steps", "Step duration exceeds the allowed limit",
// and "recursion limit exceeded" when a command's argument holding the run
// would nest deeper than the JSON reader accepts. On failure the run may be
// partly shortened; it is meant to be dropped then.
[[nodiscard]] std::expected<std::vector<RunCut>, std::string> fit_run_to_limits(NativeRun& run);

// How deep a value nests: 0 for a scalar, 1 for an array or object of
// scalars (or an empty one), and so on.
[[nodiscard]] std::size_t json_depth(const Json& value);

}  // namespace quorvel
