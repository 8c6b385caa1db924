/*
 * Exercises the checklist output helpers: escaping one Markdown table cell, rendering the Markdown
 * report and the JSON list from rows, sorting rows, and counting their statuses. The Markdown
 * renderer takes the status counts as a separate argument in the order match, needs_tuning,
 * mismatch, as count_statuses produces them. Rows are compared byte for byte, so the whitespace,
 * key order and escaping shown here are the format.
 */
#include "kelvane/checklist_output.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorvel::kelvane {
namespace {

// Every Markdown render begins with kHead, then the summary line, then kTable, followed by one
// line per row.
constexpr const char* kHead =
    "# Quorvel Engine vs Legacy Engine (old) Kelvane Checklist\n"
    "\n";
constexpr const char* kTable =
    "| Scenario | Mode | Expected | Quorvel Primary | Quorvel Compare | Status | Notes |\n"
    "| --- | --- | --- | --- | --- | --- | --- |\n";

TEST(EscapeMarkdownCellTest, EscapesBarsAndFlattensLineFeedsOnly) {
  // Only '|' is escaped and '\n' becomes a space; '\r', backslash and backticks pass through
  // unchanged, and empty input gives empty output.
  EXPECT_EQ(escape_markdown_cell("a|b\nc\r\\`d`"), "a\\|b c\r\\`d`");
  EXPECT_EQ(escape_markdown_cell(""), "");
}

TEST(RenderChecklistTest, NoRows) {
  EXPECT_EQ(render_checklist_markdown({}, {}),
            std::string(kHead) + "Summary: 0 match, 0 need tuning, 0 mismatch.\n\n" + kTable);
  EXPECT_EQ(render_checklist_json({}), "[]");
}

TEST(RenderChecklistTest, RowsByteForByte) {
  // Field order: name, mode, expected, primary result, compare result, status, notes.
  const std::vector<ChecklistRow> rows = {
      {"a|b",
       "single",
       "Timeout",
       "Line\none",
       "",
       "mismatch",
       {"Missed expected keywords at `primary.root_cause.label`", "Hit \"forbidden\" keywords at `x`"}},
      {"é/\t\x01", "compare", "unknown", "Healthy run", "Healthy run", "match", {}},
  };
  // Notes are joined with "; ", an empty note list leaves an empty cell, and tab and control bytes
  // are written raw, since the escape only touches bars and line feeds.
  EXPECT_EQ(render_checklist_markdown(rows, {1, 0, 1}),
            std::string(kHead) + "Summary: 1 match, 0 need tuning, 1 mismatch.\n\n" + kTable +
                "| a\\|b | single | Timeout | Line one |  | mismatch | Missed expected keywords at "
                "`primary.root_cause.label`; Hit \"forbidden\" keywords at `x` |\n"
                "| é/\t\x01 | compare | unknown | Healthy run | Healthy run | match |  |\n");
  EXPECT_EQ(render_checklist_json(rows),
            "[\n"
            "  {\n"
            "    \"actual_compare\": \"\",\n"
            "    \"actual_primary\": \"Line\\none\",\n"
            "    \"expected\": \"Timeout\",\n"
            "    \"mode\": \"single\",\n"
            "    \"name\": \"a|b\",\n"
            "    \"notes\": [\n"
            "      \"Missed expected keywords at `primary.root_cause.label`\",\n"
            "      \"Hit \\\"forbidden\\\" keywords at `x`\"\n"
            "    ],\n"
            "    \"status\": \"mismatch\"\n"
            "  },\n"
            "  {\n"
            "    \"actual_compare\": \"Healthy run\",\n"
            "    \"actual_primary\": \"Healthy run\",\n"
            "    \"expected\": \"unknown\",\n"
            "    \"mode\": \"compare\",\n"
            "    \"name\": \"é/\\t\\u0001\",\n"
            "    \"notes\": [],\n"
            "    \"status\": \"match\"\n"
            "  }\n"
            "]");
}

TEST(ChecklistRowsTest, SortByNameBytesStablyAndCount) {
  std::vector<ChecklistRow> rows = {
      {"b", "1", "", "", "", "match", {}},        {"B", "2", "", "", "", "mismatch", {}},
      {"a", "3", "", "", "", "needs_tuning", {}}, {"b", "4", "", "", "", "Match", {}},
      {"ab", "5", "", "", "", "match", {}},       {"é", "6", "", "", "", "match", {}},
  };
  sort_rows(rows);
  std::vector<std::string> order;
  for (const ChecklistRow& row : rows) order.push_back(row.name + row.mode);
  // Names compare by raw bytes, so uppercase sorts before lowercase and the multibyte name sorts
  // last. The two "b" rows keep their input order (1 before 4), which shows the sort is stable.
  EXPECT_EQ(order, (std::vector<std::string>{"B2", "a3", "ab5", "b1", "b4", "é6"}));
  const StatusCounts counts = count_statuses(rows);
  EXPECT_EQ(counts.match, 3u);
  EXPECT_EQ(counts.needs_tuning, 1u);
  // Status names are compared exactly, so "Match" counts toward none of the three and the counts
  // cover 5 of the 6 rows.
  EXPECT_EQ(counts.mismatch, 1u);
}

}  // namespace
}  // namespace quorvel::kelvane
