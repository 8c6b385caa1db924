/*
 * Turns the current row of a `runs` or `steps` query into a stored record by running a table of
 * column readers over it, each moving one column into one field and stopping at the first error. A
 * run row is read whole in one pass. A step row is split: its three encrypted JSON columns are
 * copied out while the statement is on that row, and they are decrypted later by finish_step_row.
 * Stored JSON goes through the KeyCache in both directions, and it is rewritten only when the
 * decrypted text is not already compact.
 */
#include "store/run_rows.h"

#include "base/json_compact.h"
#include "base/record_reader.h"

namespace quorvel {
namespace {

using ColumnResult = std::expected<void, std::string>;

// One column of a row: its position and how it lands in the record.
template <typename Record>
struct ColumnRead {
  // Index into the select list laid out by kRunColumns or kStepColumns; it is passed to the reader
  // so one reader function can serve any column of its kind.
  int column;
  ColumnResult (*read)(const RowReader& row, int column, KeyCache& keys, Record& record);
};

// Moves a successfully read value into the field, or passes the read's error on unchanged; on
// failure the field keeps its default value.
template <typename T>
ColumnResult store(std::expected<T, std::string> value, T& field) {
  if (!value) return std::unexpected(std::move(value.error()));
  field = std::move(*value);
  return {};
}

// Field is a pointer to member, so each instantiation is a plain function that fits
// ColumnRead::read; readers of unencrypted columns ignore the KeyCache.
template <auto Field, typename Record>
ColumnResult integer(const RowReader& row, int column, KeyCache&, Record& record) {
  return store(row.integer(column), record.*Field);
}

template <auto Field, typename Record>
ColumnResult text(const RowReader& row, int column, KeyCache&, Record& record) {
  return store(row.text(column), record.*Field);
}

template <auto Field, typename Record>
ColumnResult optional_text(const RowReader& row, int column, KeyCache&, Record& record) {
  return store(row.optional_text(column), record.*Field);
}

// Counts are read as u64 bits, the counterpart of the u64_bits binding used when runs and steps
// are inserted.
template <auto Field, typename Record>
ColumnResult count(const RowReader& row, int column, KeyCache&, Record& record) {
  return store(row.optional_u64_bits(column), record.*Field);
}

// The column's read error is returned before anything is decrypted.
template <auto Field, typename Record>
ColumnResult stored_json(const RowReader& row, int column, KeyCache& keys, Record& record) {
  auto stored = row.optional_text(column);
  if (!stored) return std::unexpected(stored.error());
  return store(from_stored_json(*stored, keys), record.*Field);
}

ColumnResult total_cost(const RowReader& row, int column, KeyCache&, StoredRun& run) {
  return store(row.optional_real(column), run.total_cost);
}

// A required text column holding a JSON array; a NULL or malformed value fails the whole row.
ColumnResult import_warnings(const RowReader& row, int column, KeyCache&, StoredRun& run) {
  auto stored = row.text(column);
  if (!stored) return std::unexpected(stored.error());
  return store(parse_import_warnings(*stored), run.import_warnings);
}

// The kept raw payload is encrypted at rest and is decrypted with the same keys as the row's other
// values.
ColumnResult raw_payload_text(const RowReader& row, int column, KeyCache& keys, StoredRun& run) {
  auto stored = row.optional_text(column);
  if (!stored) return std::unexpected(stored.error());
  return store(decrypt_optional_text(keys, *stored), run.raw_payload_text);
}

// Columns in the order they are read, which decides which fault is reported.
constexpr ColumnRead<StoredRun> kRunReads[] = {
    {14, import_warnings},
    {0, integer<&StoredRun::id>},
    {1, optional_text<&StoredRun::title>},
    {2, optional_text<&StoredRun::status>},
    {3, optional_text<&StoredRun::summary>},
    {4, optional_text<&StoredRun::started_at>},
    {5, optional_text<&StoredRun::ended_at>},
    {6, count<&StoredRun::wall_time_ms>},
    {7, count<&StoredRun::total_tokens>},
    {8, count<&StoredRun::total_tokens_in>},
    {9, count<&StoredRun::total_tokens_out>},
    {10, total_cost},
    {11, optional_text<&StoredRun::source_schema>},
    {12, optional_text<&StoredRun::adapter_name>},
    {13, optional_text<&StoredRun::support_level>},
    {15, raw_payload_text},
    {16, optional_text<&StoredRun::payload_sha256>},
    {17, optional_text<&StoredRun::provenance_status>},
    {18, optional_text<&StoredRun::provenance_signer>},
    {19, text<&StoredRun::created_at>},
    {20, text<&StoredRun::updated_at>},
};

// The columns of a step besides its three stored JSON values, which are read
// before them.
constexpr ColumnRead<StoredStep> kStepPlainReads[] = {
    {0, integer<&StoredStep::id>},
    {1, integer<&StoredStep::run_id>},
    {2, integer<&StoredStep::step_index>},
    {3, optional_text<&StoredStep::step_type>},
    {4, optional_text<&StoredStep::display_name>},
    {5, optional_text<&StoredStep::summary>},
    {6, optional_text<&StoredStep::status>},
    {7, count<&StoredStep::duration_ms>},
    {8, optional_text<&StoredStep::error_message>},
};

// The stored JSON columns in the order they are read, and where they land.
constexpr int kStepJsonColumns[] = {9, 10, 11};
// Lines up index for index with kStepJsonColumns and StepRowParts::stored: raw_input, raw_output,
// then metadata.
constexpr std::optional<JsonText> StoredStep::*kStepJsonFields[] = {&StoredStep::raw_input, &StoredStep::raw_output,
                                                                    &StoredStep::metadata};

// Starts from a default record and applies the reads in table order; the first failing read ends
// the row, so the table order decides which fault is reported.
template <typename Record, std::size_t N>
std::expected<Record, std::string> map_row(sqlite3_stmt* stmt, KeyCache& keys, const ColumnRead<Record> (&reads)[N]) {
  const RowReader row(stmt);
  Record record;
  for (const ColumnRead<Record>& read : reads) {
    if (auto r = read.read(row, read.column, keys, record); !r) return std::unexpected(std::move(r.error()));
  }
  return record;
}

}  // namespace

std::expected<StoredRun, std::string> map_run_row(sqlite3_stmt* row, KeyCache& keys) {
  return map_row(row, keys, kRunReads);
}

// Braced initialization evaluates left to right, so the three JSON texts are copied before map_row
// runs; nothing here decrypts, since the plain reads need no key.
StepRowParts read_step_row(sqlite3_stmt* row, KeyCache& keys) {
  const RowReader reader(row);
  StepRowParts parts{{reader.optional_text(kStepJsonColumns[0]), reader.optional_text(kStepJsonColumns[1]),
                      reader.optional_text(kStepJsonColumns[2])},
                     map_row(row, keys, kStepPlainReads)};
  return parts;
}

// JSON faults are checked first, in stored order, then `rest`; a row with a bad metadata value and
// a bad status reports the metadata fault.
std::expected<StoredStep, std::string> finish_step_row(StepRowParts parts, KeyCache& keys) {
  std::array<std::optional<JsonText>, 3> values;
  for (std::size_t k = 0; k < values.size(); ++k) {
    if (!parts.stored[k]) return std::unexpected(std::move(parts.stored[k].error()));
    auto value = from_stored_json(*parts.stored[k], keys);
    if (!value) return std::unexpected(std::move(value.error()));
    values[k] = std::move(*value);
  }
  if (!parts.rest) return std::unexpected(std::move(parts.rest.error()));
  // Fields are written only after all three values decrypted, so no partly filled step is
  // returned.
  for (std::size_t k = 0; k < values.size(); ++k) (*parts.rest).*kStepJsonFields[k] = std::move(values[k]);
  return std::move(*parts.rest);
}

std::expected<std::optional<std::string>, std::string> to_stored_json(const std::optional<Json>& value,
                                                                      KeyCache& keys) {
  // An engaged result holding an empty optional, so the column is bound as NULL.
  if (!value) return std::optional<std::string>();
  // The compact writer cannot fail, so "Failed to serialize JSON value" never
  // arises here.
  auto encrypted = encrypt_text(keys, to_json_text(*value));
  if (!encrypted) return std::unexpected(std::move(encrypted.error()));
  return std::optional<std::string>(std::move(*encrypted));
}

std::expected<std::optional<JsonText>, std::string> from_stored_json(const std::optional<std::string>& column,
                                                                     KeyCache& keys) {
  if (!column) return std::optional<JsonText>();
  auto plain = decrypt_text(keys, *column);
  if (!plain) return std::unexpected(std::move(plain.error()));
  // Text already in compact form, such as {"a":1}, is handed on unparsed; { "a": 1 } is parsed and
  // rewritten as {"a":1}.
  if (is_compact_json(*plain)) return std::optional<JsonText>(JsonText{std::move(*plain)});
  auto value = parse_json(*plain);
  if (!value) return std::unexpected("Failed to parse stored JSON value: " + value.error());
  return std::optional<JsonText>(JsonText{to_json_text(*value)});
}

// Any failure returns no partial list: ["a", 1] fails at the 1 with the invalid-type text.
std::expected<std::vector<std::string>, std::string> parse_import_warnings(std::string_view text) {
  auto value = parse_json(text);
  if (!value) return std::unexpected("Failed to parse import warnings JSON: " + value.error());
  if (!value->is_array()) {
    return std::unexpected("Failed to parse import warnings JSON: " + invalid_type(*value, "a sequence"));
  }
  std::vector<std::string> warnings;
  warnings.reserve(value->size());
  for (Json& item : *value) {
    if (!item.is_string()) {
      return std::unexpected("Failed to parse import warnings JSON: " + invalid_type(item, "a string"));
    }
    // Moves each string out of the parsed value instead of copying it.
    warnings.push_back(std::move(item.get_ref<std::string&>()));
  }
  return warnings;
}

}  // namespace quorvel
