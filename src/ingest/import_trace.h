// The trace import: turns one trace payload into a normalised run
// and tells the page how it was read (schema, adapter, support level,
// warnings, payload hash, provenance). It writes nothing anywhere.
#pragma once

#include <cstddef>
#include <expected>
#include <optional>
#include <string>

#include "base/json.h"
#include "ingest/provenance.h"
#include "records/run.h"

namespace quorvel {

// Size limits in bytes; a value of exactly the limit passes.
inline constexpr std::size_t kMaxImportPayloadBytes = 5'242'880;  // compact JSON text
inline constexpr std::size_t kMaxSourceNameBytes = 200;
inline constexpr std::size_t kMaxSourceTextBytes = 262'144;
inline constexpr std::size_t kMaxProvenanceSignerBytes = 128;
inline constexpr std::size_t kMaxProvenanceAlgorithmBytes = 64;
inline constexpr std::size_t kMaxProvenanceSignatureBytes = 512;

struct ImportTraceRequest {
  Json payload;  // JSON null is a present payload
  std::optional<std::string> source_name;
  std::optional<std::string> source_text;  // only measured
  std::optional<bool> persist;             // accepted, without effect
  std::optional<ImportProvenance> provenance;
};

// Reads the argument `request` by the record reader conventions, under the
// name "ImportTraceRequest". The payload is moved out of `value`, not copied:
// it may be megabytes.
[[nodiscard]] std::expected<ImportTraceRequest, std::string> read_import_trace_request(Json value);

// Runs the import: the size limits in order, the SHA-256 of the payload's
// compact JSON text, the provenance status (with the key read from the
// environment now), schema detection and the adapter, then fits the run into
// the limits of saving and analysing (records/run_fitting.h): every field
// that was shortened adds a warning after the fixed ones. Answers the
// ImportTraceResponse as compact JSON text, or one message:
//   "{label} exceeds the allowed size limit"
//   "Invalid provenance signature encoding: {decoder message}"
//   "Adapter {name} could not normalize the payload"
//   "Run contains too many steps"
//   "Step duration exceeds the allowed limit"
//   "recursion limit exceeded" (a run too deep for the later commands)
[[nodiscard]] std::expected<std::string, std::string> import_trace(ImportTraceRequest request);

// The same, leaving what is left of the request's payload in `request` and
// the run in `run` for the caller to let go of once it has answered: a large
// trace is megabytes of small values, which take a while to free.
[[nodiscard]] std::expected<std::string, std::string> import_trace(ImportTraceRequest& request,
                                                                   std::optional<NativeRun>& run);

}  // namespace quorvel
