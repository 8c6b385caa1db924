/*
 * Turns a JSON object into a SaveRunRequest through a table of field readers, checks its sizes,
 * and picks the raw text to keep. read_save_run_request and take_save_run_request both hand
 * kFields to the record reader; the second lets the steps be moved out of the value.
 * check_save_run_request is a separate pass over the finished request. kept_raw_payload looks only
 * at store_raw_payload and raw_payload_text.
 */
#include "store/save_run_request.h"

#include "base/record_reader.h"
#include "records/limits.h"

namespace quorvel {
namespace {

using Field = RecordField<SaveRunRequest>;

// Earlier warnings are cleared first, so the field replaces them rather than adding to them. A
// single non-string item, such as 3 in ["a", 3], fails the whole field.
ReadResult read_warnings(const Json& v, SaveRunRequest& r) {
  if (!v.is_array()) return std::unexpected(invalid_type(v, "a sequence"));
  r.import_warnings.clear();
  r.import_warnings.reserve(v.size());
  for (const Json& item : v) {
    if (!item.is_string()) return std::unexpected(invalid_type(item, "a string"));
    r.import_warnings.push_back(item.get_ref<const std::string&>());
  }
  return {};
}

ReadResult read_steps(const Json& v, SaveRunRequest& r) {
  auto steps = read_native_steps(v);
  if (!steps) return std::unexpected(steps.error());
  r.steps = std::move(*steps);
  return {};
}

// Gives the same result as read_steps, but take_native_steps may move the step values out of `v`,
// which is why this reader takes a mutable Json.
ReadResult take_steps(Json& v, SaveRunRequest& r) {
  auto steps = take_native_steps(v);
  if (!steps) return std::unexpected(steps.error());
  r.steps = std::move(*steps);
  return {};
}

// Each member pointer gets its own instantiation, so every table entry is a plain function with
// one signature; the lone double and bool fields use lambdas instead.
template <auto Member>
ReadResult text(const Json& v, SaveRunRequest& r) {
  return read_opt_text(v, r.*Member);
}
template <auto Member>
ReadResult count(const Json& v, SaveRunRequest& r) {
  return read_opt_u64(v, r.*Member);
}

// Only import_warnings and steps carry true in the second slot, the two fields the header calls
// required. Only steps has a taking reader, which take_save_run_request uses.
constexpr Field kFields[] = {
    {"title", false, text<&SaveRunRequest::title>},
    {"status", false, text<&SaveRunRequest::status>},
    {"summary", false, text<&SaveRunRequest::summary>},
    {"started_at", false, text<&SaveRunRequest::started_at>},
    {"ended_at", false, text<&SaveRunRequest::ended_at>},
    {"wall_time_ms", false, count<&SaveRunRequest::wall_time_ms>},
    {"total_tokens", false, count<&SaveRunRequest::total_tokens>},
    {"total_tokens_in", false, count<&SaveRunRequest::total_tokens_in>},
    {"total_tokens_out", false, count<&SaveRunRequest::total_tokens_out>},
    {"total_cost", false, [](const Json& v, SaveRunRequest& r) { return read_opt_f64(v, r.total_cost); }},
    {"source_schema", false, text<&SaveRunRequest::source_schema>},
    {"adapter_name", false, text<&SaveRunRequest::adapter_name>},
    {"support_level", false, text<&SaveRunRequest::support_level>},
    {"import_warnings", true, read_warnings},
    {"raw_payload_text", false, text<&SaveRunRequest::raw_payload_text>},
    {"payload_sha256", false, text<&SaveRunRequest::payload_sha256>},
    {"provenance_status", false, text<&SaveRunRequest::provenance_status>},
    {"provenance_signer", false, text<&SaveRunRequest::provenance_signer>},
    {"store_raw_payload", false,
     [](const Json& v, SaveRunRequest& r) { return read_opt_bool(v, r.store_raw_payload); }},
    {"steps", true, read_steps, nullptr, take_steps},
};

struct TextLimit {
  std::optional<std::string> RunValues::*field;
  std::size_t max_bytes;
  std::string_view label;
};

// These limits count bytes, not characters: a title of 10 three-byte characters counts as 30.
// Their order here is the order in which check_save_run_request reports.
constexpr TextLimit kTextLimits[] = {
    {&SaveRunRequest::title, kMaxRunTitleBytes, "Run title"},
    {&SaveRunRequest::status, kMaxRunStatusBytes, "Run status"},
    {&SaveRunRequest::summary, kMaxRunSummaryBytes, "Run summary"},
    {&SaveRunRequest::source_schema, 128, "Source schema"},
    {&SaveRunRequest::adapter_name, 128, "Adapter name"},
    {&SaveRunRequest::support_level, 64, "Support level"},
};
constexpr std::size_t kMaxRawPayloadChars = 65536;

}  // namespace

std::expected<SaveRunRequest, std::string> read_save_run_request(const Json& value) {
  return read_record<SaveRunRequest>(value, "SaveRunRequest", kFields);
}

std::expected<SaveRunRequest, std::string> take_save_run_request(Json& value) {
  return take_record<SaveRunRequest>(value, "SaveRunRequest", kFields);
}

// Returns at the first broken limit, so a request with both a long title and too many steps
// reports only the title.
std::expected<void, std::string> check_save_run_request(const SaveRunRequest& request) {
  for (const TextLimit& limit : kTextLimits) {
    const auto& text = request.*limit.field;
    if (text && text->size() > limit.max_bytes) {
      return std::unexpected(std::string(limit.label) + " exceeds the allowed size limit");
    }
  }
  if (request.import_warnings.size() > kMaxImportWarnings) {
    return std::unexpected(std::string("Too many import warnings supplied"));
  }
  for (const std::string& warning : request.import_warnings) {
    if (warning.size() > kMaxImportWarningBytes) {
      return std::unexpected(std::string("Import warning exceeds the allowed size limit"));
    }
  }
  if (request.steps.size() > kMaxRunSteps) return std::unexpected(std::string("Run contains too many steps"));
  for (const NativeStep& step : request.steps) {
    if (auto checked = validate_native_step(step); !checked) return std::unexpected(checked.error());
  }
  return {};
}

std::optional<std::string> kept_raw_payload(const SaveRunRequest& request) {
  if (request.store_raw_payload != true || !request.raw_payload_text) return std::nullopt;
  const std::string& text = *request.raw_payload_text;
  if (text.size() <= kMaxRawPayloadChars) return text;
  // Cut before the first byte of character number 65,537, never inside one.
  std::size_t chars = 0;
  // Each character begins at a byte that is not a continuation byte (10xxxxxx), so counting those
  // bytes counts characters. Example: 65,536 ASCII letters followed by "é" make 65,538 bytes. At i
  // = 65,536 the lead byte of "é" finds chars already at 65,536, and the text is cut to 65,536
  // bytes. A text over the byte limit with at most 65,536 characters, such as 40,000 two-byte
  // characters, finishes the loop and is kept whole.
  for (std::size_t i = 0; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
    if (chars == kMaxRawPayloadChars) return text.substr(0, i);
    ++chars;
  }
  return text;
}

}  // namespace quorvel
