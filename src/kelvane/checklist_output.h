// The two checklist documents, byte for byte: the Markdown checklist for
// people and the JSON report for tools. Both are built from rows already in
// their final order; the renderers write nothing themselves.
//
// Both texts are UTF-8 with single line feeds.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "kelvane/checklist_row.h"

namespace quorvel::kelvane {

// `text` safe for one Markdown table cell: every "|" becomes "\|", then every
// line feed becomes one space. Nothing else changes.
[[nodiscard]] std::string escape_markdown_cell(std::string_view text);

// The heading, the summary line with the three counts, the table head, its
// separator line and one line per row; every line ends with a line feed.
[[nodiscard]] std::string render_checklist_markdown(std::span<const ChecklistRow> rows, const StatusCounts& counts);

// One JSON array of one object per row, members in byte order of their
// names, indented by two spaces; "[]" for no rows; no final line feed.
[[nodiscard]] std::string render_checklist_json(std::span<const ChecklistRow> rows);

}  // namespace quorvel::kelvane
