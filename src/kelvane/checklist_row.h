// One evaluated scenario, as the checklist shows it, and the status counts
// over a list of them.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel::kelvane {

inline constexpr std::string_view kStatusMatch = "match";
inline constexpr std::string_view kStatusNeedsTuning = "needs_tuning";
inline constexpr std::string_view kStatusMismatch = "mismatch";

struct ChecklistRow {
  std::string name;
  std::string mode;            // the scenario's mode text, unchanged
  std::string expected;        // the scenario's intended primary, shown only
  std::string actual_primary;  // the engine's primary label, "" when none
  std::string actual_compare;  // compare mode: the compared run's label; else ""
  std::string status;          // "match", "needs_tuning" or "mismatch"
  std::vector<std::string> notes;

  friend bool operator==(const ChecklistRow&, const ChecklistRow&) = default;
};

struct StatusCounts {
  std::uint64_t match = 0;
  std::uint64_t needs_tuning = 0;
  std::uint64_t mismatch = 0;
};

// The rows whose status is exactly each of the three words.
[[nodiscard]] StatusCounts count_statuses(std::span<const ChecklistRow> rows);

// Sorts by name, comparing bytes; rows with equal names keep their order.
void sort_rows(std::vector<ChecklistRow>& rows);

}  // namespace quorvel::kelvane
