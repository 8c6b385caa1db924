// The records the run store hands back: one row of `runs` (StoredRun), one row
// of `steps` (StoredStep), and a run with its steps (RunDetail), with their
// compact JSON forms. Every key is written, an absent value as null; the keys
// equal the column names and keep the column order.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/json.h"

namespace quorvel {

// The values a caller gives a `runs` row; the database adds the id and the
// two timestamps.
struct RunValues {
  std::optional<std::string> title;
  std::optional<std::string> status;
  std::optional<std::string> summary;
  std::optional<std::string> started_at;
  std::optional<std::string> ended_at;
  std::optional<std::uint64_t> wall_time_ms;
  std::optional<std::uint64_t> total_tokens;
  std::optional<std::uint64_t> total_tokens_in;
  std::optional<std::uint64_t> total_tokens_out;
  std::optional<double> total_cost;
  std::optional<std::string> source_schema;
  std::optional<std::string> adapter_name;
  std::optional<std::string> support_level;
  std::vector<std::string> import_warnings;
  std::optional<std::string> raw_payload_text;  // plain text; stored encrypted
  std::optional<std::string> payload_sha256;
  std::optional<std::string> provenance_status;
  std::optional<std::string> provenance_signer;
};

// One row of `runs`: its id, the values, and the insert time.
struct StoredRun : RunValues {
  std::int64_t id = 0;
  std::string created_at;  // UTC "YYYY-MM-DD HH:MM:SS"
  std::string updated_at;  // equal to created_at: rows are never updated
};

struct StoredStep {
  std::int64_t id = 0;
  std::int64_t run_id = 0;
  std::int64_t step_index = 0;
  std::optional<std::string> step_type;
  std::optional<std::string> display_name;
  std::optional<std::string> summary;
  std::optional<std::string> status;
  std::optional<std::uint64_t> duration_ms;
  std::optional<std::string> error_message;
  std::optional<JsonText> raw_input;  // decrypted, in compact form
  std::optional<JsonText> raw_output;
  std::optional<JsonText> metadata;
};

// A run and its steps ordered by step_index, then by id.
struct RunDetail {
  StoredRun run;
  std::vector<StoredStep> steps;
};

// Writers: one JSON object each. They cannot fail; a non-finite total_cost
// is written as null.
void write_json(JsonWriter& w, const StoredRun& run);
void write_json(JsonWriter& w, const StoredStep& step);
// {"run":{...},"steps":[...]}, framed by a RunDetailWriter.
void write_json(JsonWriter& w, const RunDetail& detail);

// The same value written a piece at a time, for a run whose steps are not
// all held at once: the constructor writes the run, step() appends each
// step (or its text as to_json_text wrote it), finish() closes the value.
class RunDetailWriter {
 public:
  RunDetailWriter(JsonWriter& w, const StoredRun& run);
  void step(const StoredStep& step) { w_.put(step); }
  void step(std::string_view step_text) { w_.raw(step_text); }
  void finish();

 private:
  JsonWriter& w_;
};

}  // namespace quorvel
