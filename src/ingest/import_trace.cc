#include "ingest/import_trace.h"

#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "base/base64.h"
#include "base/digest.h"
#include "base/record_reader.h"
#include "ingest/schema_detection.h"
#include "records/limits.h"
#include "records/run_fitting.h"

namespace quorvel {
namespace {

using RequestField = RecordField<ImportTraceRequest>;
constexpr RequestField kRequestFields[] = {
    // The payload is taken over after the whole record has been read.
    {"payload", true, [](const Json&, ImportTraceRequest&) -> ReadResult { return {}; }},
    {"source_name", false, [](const Json& v, ImportTraceRequest& r) { return read_opt_text(v, r.source_name); }},
    {"source_text", false, [](const Json& v, ImportTraceRequest& r) { return read_opt_text(v, r.source_text); }},
    {"persist", false, [](const Json& v, ImportTraceRequest& r) { return read_opt_bool(v, r.persist); }},
    {"provenance", false,
     [](const Json& v, ImportTraceRequest& r) -> ReadResult {
       auto provenance = read_import_provenance(v);
       if (!provenance) return std::unexpected(provenance.error());
       r.provenance = std::move(*provenance);
       return {};
     }},
};

// One size limit of the request, checked in table order.
struct SizeLimit {
  std::string_view label;
  std::size_t max_bytes;
  // The byte length of a text of the request, or nullopt when it is absent.
  std::optional<std::size_t> (*measure)(const ImportTraceRequest& request);
};

std::optional<std::size_t> text_size(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  return text->size();
}

std::optional<std::size_t> provenance_size(const ImportTraceRequest& request,
                                           std::optional<std::string> ImportProvenance::*field) {
  if (!request.provenance) return std::nullopt;
  return text_size((*request.provenance).*field);
}

// The texts' limits, checked after the payload's.
constexpr SizeLimit kTextLimits[] = {
    {"Source name", kMaxSourceNameBytes, [](const ImportTraceRequest& r) { return text_size(r.source_name); }},
    {"Source text", kMaxSourceTextBytes, [](const ImportTraceRequest& r) { return text_size(r.source_text); }},
    {"Provenance signer", kMaxProvenanceSignerBytes,
     [](const ImportTraceRequest& r) { return provenance_size(r, &ImportProvenance::signer); }},
    {"Provenance algorithm", kMaxProvenanceAlgorithmBytes,
     [](const ImportTraceRequest& r) { return provenance_size(r, &ImportProvenance::algorithm); }},
    {"Provenance signature", kMaxProvenanceSignatureBytes,
     [](const ImportTraceRequest& r) { return provenance_size(r, &ImportProvenance::signature); }},
};

// One warning per field the run's limits shortened, within `room` warnings:
// when there are more, the last one counts the rest.
std::string cut_warning(const RunCut& cut) {
  const std::string field = "The " + std::string(cut.field) + " of " +
                            (cut.step ? "the step at index " + std::to_string(*cut.step) : std::string("the run"));
  const std::string limit = std::to_string(cut.max_bytes) + " bytes";
  if (cut.replaced) {
    return field + " was longer than " + limit + " as JSON text and was replaced by the start of that text.";
  }
  return field + " was cut to its size limit of " + limit + ".";
}

std::vector<std::string> cut_warnings(std::span<const RunCut> cuts, std::size_t room) {
  std::vector<std::string> warnings;
  if (room == 0) return warnings;
  const std::size_t named = cuts.size() <= room ? cuts.size() : room - 1;
  for (std::size_t i = 0; i < named; ++i) warnings.push_back(cut_warning(cuts[i]));
  if (named < cuts.size()) {
    warnings.push_back(std::to_string(cuts.size() - named) + " more fields were shortened to their size limits.");
  }
  return warnings;
}

// Room for what a reply adds to the payload's text: the fixed members and,
// per step, the step's own members.
constexpr std::size_t kReplyHeadroomBytes = std::size_t{64} * 1024;

// Import warnings in the order the page shows them.
constexpr std::size_t kLargeSourceTextBytes = 100'000;
struct WarningRule {
  std::string_view text;
  bool (*applies)(const ImportAdapter& adapter, std::string_view schema, const ImportTraceRequest& request);
};
constexpr WarningRule kWarningRules[] = {
    {"This payload was imported using a partially supported adapter. Some provider-specific fields may be "
     "flattened.",
     [](const ImportAdapter& a, std::string_view, const ImportTraceRequest&) {
       return a.support_level() == "partial";
     }},
    {"This payload was imported using a best-effort adapter. Review raw JSON before trusting all analysis details.",
     [](const ImportAdapter& a, std::string_view, const ImportTraceRequest&) {
       return a.support_level() == "best_effort";
     }},
    {"The payload did not match a strongly supported schema and was normalized heuristically.",
     [](const ImportAdapter&, std::string_view schema, const ImportTraceRequest&) { return schema == "generic_json"; }},
    {"The imported source text is large. Some fields may be condensed in the normalized view.",
     [](const ImportAdapter&, std::string_view, const ImportTraceRequest& r) {
       return r.source_text && r.source_text->size() > kLargeSourceTextBytes;
     }},
};

std::string size_limit_message(std::string_view label) {
  return std::string(label) + " exceeds the allowed size limit";
}

// The texts' limits in table order, checked after the payload's.
std::expected<void, std::string> check_text_limits(const ImportTraceRequest& request) {
  for (const SizeLimit& limit : kTextLimits) {
    auto size = limit.measure(request);
    if (size && *size > limit.max_bytes) return std::unexpected(size_limit_message(limit.label));
  }
  return {};
}

}  // namespace

std::expected<ImportTraceRequest, std::string> read_import_trace_request(Json value) {
  auto request = read_record<ImportTraceRequest>(value, "ImportTraceRequest", kRequestFields);
  if (!request) return std::unexpected(request.error());
  // read_record succeeded, so the payload is the "payload" member of an
  // object or the first element of an array.
  request->payload = value.is_object() ? std::move(value["payload"]) : std::move(value[0]);
  return request;
}

std::expected<std::string, std::string> import_trace(ImportTraceRequest request) {
  std::optional<NativeRun> run;
  return import_trace(request, run);
}

std::expected<std::string, std::string> import_trace(ImportTraceRequest& request, std::optional<NativeRun>& run) {
  // One buffer serves twice: first for the payload's compact text, which the
  // limit measures and the digests cover, then for the reply, which holds the
  // run and is usually a little larger. It is sized for the largest payload
  // allowed: fresh memory of megabytes costs more to touch than to write, so
  // it is touched once, and only as far as it is written.
  std::string buffer;
  buffer.reserve(kMaxImportPayloadBytes + kMaxImportPayloadBytes / 4 + kReplyHeadroomBytes);
  write_json(request.payload, buffer);
  if (buffer.size() > kMaxImportPayloadBytes) return std::unexpected(size_limit_message("Import payload"));
  if (auto texts = check_text_limits(request); !texts) return std::unexpected(texts.error());
  const std::string payload_sha256 = sha256_hex(buffer);
  auto provenance = check_provenance(request.provenance, buffer, configured_import_hmac_key());
  if (!provenance) return std::unexpected(provenance.error());
  buffer.clear();

  const std::string_view schema = detect_schema(request.payload);
  const ImportAdapter& adapter = *find_adapter(schema);
  const std::string no_run = "Adapter " + std::string(adapter.name()) + " could not normalize the payload";
  auto step_count = adapter.step_count(request.payload);
  if (!step_count) return std::unexpected(no_run);
  if (*step_count > kMaxRunSteps) return std::unexpected("Run contains too many steps");
  run = adapter.parse(std::move(request.payload), request.source_name);
  if (!run) return std::unexpected(no_run);
  auto cuts = fit_run_to_limits(*run);
  if (!cuts) return std::unexpected(cuts.error());

  JsonWriter w(buffer);
  w.begin_object();
  w.member("detected_schema", schema);
  w.member("adapter_name", adapter.name());
  w.member("support_level", adapter.support_level());
  w.key("import_warnings");
  w.begin_array();
  std::size_t warnings = 0;
  for (const WarningRule& rule : kWarningRules) {
    if (!rule.applies(adapter, schema, request)) continue;
    w.string(rule.text);
    ++warnings;
  }
  for (const std::string& warning : cut_warnings(*cuts, kMaxImportWarnings - warnings)) w.string(warning);
  w.end_array();
  w.member("payload_sha256", payload_sha256);
  w.member("provenance_status", provenance->status);
  w.member("provenance_signer", provenance->signer);
  w.member("run", *run);
  w.end_object();
  return buffer;
}

}  // namespace quorvel
