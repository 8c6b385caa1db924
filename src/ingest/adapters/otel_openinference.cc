/*
 * Converts OTLP JSON spans into a NativeRun, with one step per span in the order for_each_span
 * visits them. For each span, read_figures gathers the name, status, duration and token and cost
 * attributes into a SpanFigures. parse turns those figures into a step, adds them to Totals, and
 * then moves the span itself out of the payload as the step's raw output. step_count walks the
 * same spans without changing them, so parse can size its step list, and the two agree on which
 * payloads fit.
 */
#include "ingest/adapters/otel_openinference.h"

#include <array>
#include <cmath>
#include <limits>
#include <span>
#include <utility>

#include "base/text_case.h"
#include "ingest/adapters/imported_run.h"
#include "ingest/adapters/value_rules.h"

namespace quorvel {
namespace {

constexpr ImportedRunTexts kRunTexts{"otel-run", "OTEL/OpenInference Import",
                                     "Imported from OTEL/OpenInference payload"};
constexpr std::string_view kUnnamedSpanSummary = "OTEL/OpenInference span";

// Which span figure an attribute key sets.
enum class Figure { kPrompt, kCompletion, kTotal, kCost };

struct AttributeKey {
  std::string_view key;
  Figure figure;
};

// Several spellings lead to the same figure, and a later matching attribute in a span replaces the
// earlier one.
constexpr AttributeKey kAttributeKeys[] = {
    {"prompt_tokens", Figure::kPrompt},
    {"llm.prompt_tokens", Figure::kPrompt},
    {"llm.token_count.prompt", Figure::kPrompt},
    {"completion_tokens", Figure::kCompletion},
    {"llm.completion_tokens", Figure::kCompletion},
    {"llm.token_count.completion", Figure::kCompletion},
    {"total_tokens", Figure::kTotal},
    {"llm.total_tokens", Figure::kTotal},
    {"llm.token_count.total", Figure::kTotal},
    {"cost", Figure::kCost},
    {"cost_usd", Figure::kCost},
    {"total_cost", Figure::kCost},
    {"llm.cost.total", Figure::kCost},
    {"estimated_cost", Figure::kCost},
    {"llm.estimated_cost", Figure::kCost},
};

// The step kind of a span: the first keyword its lower-cased name contains.
struct KindRule {
  std::string_view keyword;
  std::string_view step_type;
};

// Rules are tried in order, so order decides overlaps: a span named "tool_search" contains
// "search", which is tried before "tool", and becomes "retrieve".
constexpr KindRule kKindRules[] = {
    {"retriev", "retrieve"}, {"search", "retrieve"}, {"tool", "tool"}, {"reason", "reason"}, {"plan", "plan"},
};
constexpr std::string_view kDefaultStepType = "span";

// The figures of one span; each is absent when the span lacks it or gives a value of the wrong
// kind.
struct SpanFigures {
  std::optional<std::string> name;
  std::optional<std::string> status;
  std::optional<std::uint64_t> duration_ms;
  std::optional<std::uint64_t> prompt;
  std::optional<std::uint64_t> completion;
  std::optional<std::uint64_t> total;
  std::optional<double> cost;
};

// Calls `visit` with every span in document order: the elements of a root
// `spans` array, else those of resourceSpans[].scopeSpans[].spans[]. False
// when the payload has neither list.
template <typename J, typename Visit>
bool for_each_span(J& payload, Visit visit) {
  // Templated on J so that step_count can walk a const payload and parse a mutable one whose spans
  // it moves out.
  if (!payload.is_object()) return false;
  // A root `spans` array wins, and `resourceSpans` is then not looked at.
  if (auto* spans = find_member(payload, "spans"); spans != nullptr && spans->is_array()) {
    for (auto& span : *spans) visit(span);
    return true;
  }
  auto* resource_spans = find_member(payload, "resourceSpans");
  if (resource_spans == nullptr || !resource_spans->is_array()) return false;
  for (auto& resource : *resource_spans) {
    auto* scope_spans = find_member(resource, "scopeSpans");
    // Resources and scopes without an array of the expected name are skipped, and a
    // `resourceSpans` array holding no spans still counts as found.
    if (scope_spans == nullptr || !scope_spans->is_array()) continue;
    for (auto& scope : *scope_spans) {
      auto* spans = find_member(scope, "spans");
      if (spans == nullptr || !spans->is_array()) continue;
      for (auto& span : *spans) visit(span);
    }
  }
  return true;
}

// "failed" for the integer code 2, "success" for any other integer in the
// signed 64-bit range, a text code lower-cased; nothing for other kinds.
std::optional<std::string> status_word(const Json& span) {
  const Json* status = find_member(span, "status");
  if (status == nullptr || !status->is_object()) return std::nullopt;
  const Json* code = find_member(*status, "code");
  if (code == nullptr) return std::nullopt;
  // Text codes are only lower-cased, not mapped: "STATUS_CODE_ERROR" becomes "status_code_error",
  // not "failed".
  if (code->is_string()) return unicode_lower(code->get_ref<const std::string&>());
  if (auto integer = signed_index_value(code)) return *integer == 2 ? "failed" : "success";
  return std::nullopt;
}

// A nanosecond timestamp text: an optional "+" and digits, up to 128 bits.
std::optional<unsigned __int128> nanoseconds(const Json* value) {
  if (value == nullptr || !value->is_string()) return std::nullopt;
  std::string_view text = value->get_ref<const std::string&>();
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  const auto max = ~static_cast<unsigned __int128>(0);
  unsigned __int128 out = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    const unsigned digit = static_cast<unsigned>(c - '0');
    // Checks that out * 10 + digit stays within max before computing it, so a text too long for
    // 128 bits gives nullopt instead of wrapping.
    if (out > (max - digit) / 10) return std::nullopt;
    out = out * 10 + digit;
  }
  return out;
}

std::optional<std::uint64_t> duration_ms(const Json& span) {
  auto start = nanoseconds(find_member(span, "startTimeUnixNano"));
  auto end = nanoseconds(find_member(span, "endTimeUnixNano"));
  // An end before the start gives nothing rather than a wrapped difference.
  if (!start || !end || *end < *start) return std::nullopt;
  // Integer division truncates: a span of 1,999,999 ns gives 1 ms.
  const unsigned __int128 ms = (*end - *start) / 1'000'000;
  if (ms > std::numeric_limits<std::uint64_t>::max()) return std::nullopt;
  return static_cast<std::uint64_t>(ms);
}

std::optional<std::uint64_t> token_figure(const Json* value_object) {
  if (value_object == nullptr) return std::nullopt;
  // unsigned_value takes a number or a digit text, so {"intValue": "42"} gives 42; a negative or
  // fractional intValue falls through to `stringValue`.
  if (auto count = unsigned_value(find_member(*value_object, "intValue"))) return count;
  // Only a text counts here: a number under "stringValue" gives nothing.
  const Json* text = find_member(*value_object, "stringValue");
  if (text == nullptr || !text->is_string()) return std::nullopt;
  return unsigned_value(text);
}

std::optional<double> cost_figure(const Json* value_object) {
  if (value_object == nullptr) return std::nullopt;
  // The members are tried in the order doubleValue, intValue, stringValue, and the first that
  // reads as a number wins; texts such as "0.25" or "inf" are accepted.
  if (auto cost = number_value(find_member(*value_object, "doubleValue"))) return cost;
  if (auto cost = number_value(find_member(*value_object, "intValue"))) return cost;
  const Json* text = find_member(*value_object, "stringValue");
  if (text == nullptr || !text->is_string()) return std::nullopt;
  return parse_number_text(text->get_ref<const std::string&>());
}

void read_attributes(const Json& span, SpanFigures& figures) {
  const Json* attributes = find_member(span, "attributes");
  if (attributes == nullptr || !attributes->is_array()) return;
  for (const Json& attribute : *attributes) {
    if (!attribute.is_object()) continue;
    // A missing or non-text key becomes "", which matches no row.
    const std::string key = text_value(find_member(attribute, "key")).value_or("");
    const Json* value = find_member(attribute, "value");
    // A value that is not an object is treated as missing, so a matching key then clears its
    // figure.
    if (value != nullptr && !value->is_object()) value = nullptr;
    for (const AttributeKey& row : kAttributeKeys) {
      if (row.key != key) continue;
      switch (row.figure) {
        // Each match assigns, even nullopt, so the last matching attribute decides: a readable
        // prompt count followed by an unreadable one leaves none.
        case Figure::kPrompt: figures.prompt = token_figure(value); break;
        case Figure::kCompletion: figures.completion = token_figure(value); break;
        case Figure::kTotal: figures.total = token_figure(value); break;
        case Figure::kCost: figures.cost = cost_figure(value); break;
      }
      break;
    }
  }
}

SpanFigures read_figures(const Json& span) {
  SpanFigures figures;
  if (!span.is_object()) return figures;
  figures.name = text_value(find_member(span, "name"));
  figures.status = status_word(span);
  figures.duration_ms = duration_ms(span);
  read_attributes(span, figures);
  // A total is derived only when no total attribute gave one: prompt 30 and completion 12 give 42,
  // and with either missing the total stays absent.
  if (!figures.total && figures.prompt && figures.completion) {
    figures.total = saturating_add(*figures.prompt, *figures.completion);
  }
  return figures;
}

std::string_view step_type(const std::optional<std::string>& name) {
  // A span without a name matches no keyword and gets the default kind "span".
  const std::string lowered = name ? unicode_lower(*name) : std::string();
  for (const KindRule& rule : kKindRules) {
    if (lowered.find(rule.keyword) != std::string::npos) return rule.step_type;
  }
  return kDefaultStepType;
}

Json count_or_null(const std::optional<std::uint64_t>& count) { return count ? Json(*count) : Json(nullptr); }

Json span_metadata(const SpanFigures& f) {
  // All four keys are always written, null when absent, so every span step has the same metadata
  // shape; a NaN or infinite cost is written as null.
  Json metadata = Json::object();
  metadata["prompt_tokens"] = count_or_null(f.prompt);
  metadata["completion_tokens"] = count_or_null(f.completion);
  metadata["token_count"] = count_or_null(f.total);
  metadata["estimated_cost"] = f.cost && std::isfinite(*f.cost) ? Json(*f.cost) : Json(nullptr);
  return metadata;
}

// The run's totals, summed over the spans as they are read.
struct Totals {
  std::uint64_t duration_ms = 0;
  std::uint64_t tokens_in = 0;
  std::uint64_t tokens_out = 0;
  std::optional<double> cost;

  void add(const SpanFigures& f) {
    // Figures missing from a span add nothing, and counts are held at the largest value rather
    // than wrapping.
    if (f.duration_ms) duration_ms = saturating_add(duration_ms, *f.duration_ms);
    if (f.prompt) tokens_in = saturating_add(tokens_in, *f.prompt);
    if (f.completion) tokens_out = saturating_add(tokens_out, *f.completion);
    // Cost stays absent until some span has one, then starts from 0.0: costs 0.5 and 0.25 give
    // 0.75.
    if (f.cost) cost = cost.value_or(0.0) + *f.cost;
  }

  RunMetrics metrics() const {
    RunMetrics m;
    m.total_duration_ms = duration_ms;
    // The duration is always set, 0 when no span had one, but a token sum of 0 is left absent,
    // even when spans reported 0 explicitly.
    if (tokens_in != 0) m.total_tokens_in = tokens_in;
    if (tokens_out != 0) m.total_tokens_out = tokens_out;
    m.estimated_cost = cost;
    return m;
  }
};

}  // namespace

std::optional<std::size_t> OtelOpenInferenceAdapter::step_count(const Json& payload) const {
  std::size_t count = 0;
  if (!for_each_span(payload, [&](const Json&) { ++count; })) return std::nullopt;
  return count;
}

std::optional<NativeRun> OtelOpenInferenceAdapter::parse(Json&& payload,
                                                         const std::optional<std::string>& source_name) const {
  // The run is built before the shape is checked and is dropped when no span list is found.
  NativeRun run = new_imported_run(source_name, kRunTexts);
  // step_count walks the spans once more so that the step list is allocated only once.
  run.steps.reserve(step_count(payload).value_or(0));
  Totals totals;
  const bool found = for_each_span(payload, [&](Json& span) {
    SpanFigures figures = read_figures(span);
    totals.add(figures);
    NativeStep step;
    // Indexes run consecutively from 0 in visit order across resources and scopes, and a span that
    // is not an object still takes one.
    step.step_index = static_cast<std::int64_t>(run.steps.size());
    step.id = step_id(*step.step_index);
    step.step_type = std::string(step_type(figures.name));
    // The summary copies the name before display_name takes it by move below; reversing the two
    // would read a moved-from name.
    step.summary = figures.name ? *figures.name : std::string(kUnnamedSpanSummary);
    step.display_name = std::move(figures.name);
    step.status = std::move(figures.status);
    step.duration_ms = figures.duration_ms;
    step.metadata = span_metadata(figures);
    // The span is moved only after read_figures has read it; a JSON null span gives no raw output.
    step.raw_output = optional_json(std::move(span));
    run.steps.push_back(std::move(step));
  });
  if (!found) return std::nullopt;
  run.metrics = totals.metrics();
  return run;
}

}  // namespace quorvel
