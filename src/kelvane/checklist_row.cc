/*
 * Counts checklist rows by exact status word and orders rows by name.
 */
#include "kelvane/checklist_row.h"

#include <algorithm>

namespace quorvel::kelvane {

StatusCounts count_statuses(std::span<const ChecklistRow> rows) {
  StatusCounts counts;
  for (const ChecklistRow& row : rows) {
    // A status outside the three words is counted nowhere. Because the three words differ, a row
    // increments at most one counter.
    if (row.status == kStatusMatch) ++counts.match;
    if (row.status == kStatusNeedsTuning) ++counts.needs_tuning;
    if (row.status == kStatusMismatch) ++counts.mismatch;
  }
  return counts;
}

// The stable sort keeps rows that share a name in the order the folder listing produced them.
void sort_rows(std::vector<ChecklistRow>& rows) {
  // std::string compares as unsigned bytes (char_traits<char>::compare).
  std::stable_sort(rows.begin(), rows.end(),
                   [](const ChecklistRow& a, const ChecklistRow& b) { return a.name < b.name; });
}

}  // namespace quorvel::kelvane
