/*
 * Renders the evaluated checklist rows as a Markdown table and as an indented JSON array. The
 * Markdown renderer joins each row's notes with "; " and escapes every cell before writing it. The
 * JSON renderer keeps the notes as an array and builds each row as a Json object whose name order
 * is its output order. Neither renderer sorts rows or counts statuses: both receive them ready.
 */
#include "kelvane/checklist_output.h"

#include <array>

#include "base/json.h"

namespace quorvel::kelvane {
namespace {

constexpr std::string_view kHeading = "# Quorvel Engine vs Legacy Engine (old) Kelvane Checklist";
constexpr std::array<std::string_view, 7> kColumnHeads = {"Scenario",        "Mode",   "Expected", "Quorvel Primary",
                                                          "Quorvel Compare", "Status", "Notes"};

// Writes "| a | b |" plus a line feed. The cells may be any iterable of string_views or strings.
template <typename Cells>
void append_table_line(std::string& out, const Cells& cells) {
  out += "|";
  for (std::string_view cell : cells) {
    out += ' ';
    out += cell;
    out += " |";
  }
  out += '\n';
}

// Notes ["a","b"] become "a; b", and no notes give an empty cell.
std::string joined_notes(const ChecklistRow& row) {
  std::string out;
  for (std::size_t i = 0; i < row.notes.size(); ++i) {
    if (i > 0) out += "; ";
    out += row.notes[i];
  }
  return out;
}

}  // namespace

std::string escape_markdown_cell(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    // Only pipes and line feeds change, so a carriage return stays as it is; "x\r\ny" becomes "x\r
    // y".
    if (c == '|') {
      out += "\\|";
    } else if (c == '\n') {
      out += ' ';
    } else {
      out += c;
    }
  }
  return out;
}

std::string render_checklist_markdown(std::span<const ChecklistRow> rows, const StatusCounts& counts) {
  std::string out;
  out += kHeading;
  out += "\n\n";
  // For example, counts 3, 1 and 0 give "Summary: 3 match, 1 need tuning, 0 mismatch."
  out += "Summary: " + std::to_string(counts.match) + " match, " + std::to_string(counts.needs_tuning) +
         " need tuning, " + std::to_string(counts.mismatch) + " mismatch.\n\n";
  append_table_line(out, kColumnHeads);
  // The separator has seven columns to match kColumnHeads.
  out += "| --- | --- | --- | --- | --- | --- | --- |\n";
  for (const ChecklistRow& row : rows) {
    // The notes are joined before escaping, so a "|" inside a single note is escaped too.
    const std::array<std::string, 7> cells = {
        escape_markdown_cell(row.name),           escape_markdown_cell(row.mode),
        escape_markdown_cell(row.expected),       escape_markdown_cell(row.actual_primary),
        escape_markdown_cell(row.actual_compare), escape_markdown_cell(row.status),
        escape_markdown_cell(joined_notes(row))};
    append_table_line(out, cells);
  }
  return out;
}

std::string render_checklist_json(std::span<const ChecklistRow> rows) {
  // A Json object keeps its members in byte order of their names, which is
  // the report's member order.
  Json report = Json::array();
  for (const ChecklistRow& row : rows) {
    Json notes = Json::array();
    for (const std::string& note : row.notes) notes.push_back(note);
    report.push_back(Json{{"actual_compare", row.actual_compare},
                          {"actual_primary", row.actual_primary},
                          {"expected", row.expected},
                          {"mode", row.mode},
                          {"name", row.name},
                          {"notes", std::move(notes)},
                          {"status", row.status}});
  }
  std::string out;
  write_json_indented(report, out);
  return out;
}

}  // namespace quorvel::kelvane
