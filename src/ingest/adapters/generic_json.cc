/*
 * Turns any JSON array or object into a run of generic steps and writes the one-line summary each
 * step carries. step_count and parse agree on shape: an array gives one step per element, an
 * object gives one step, and anything else gives nullopt. Each piece is described first and then
 * moved into its step's raw output.
 */
#include "ingest/adapters/generic_json.h"

#include <utility>

#include "ingest/adapters/imported_run.h"
#include "ingest/adapters/value_rules.h"

namespace quorvel {
namespace {

constexpr ImportedRunTexts kRunTexts{"generic-json-run", "Generic JSON Import", "Imported using generic JSON adapter"};
constexpr std::size_t kMaxDescribedStringBytes = 180;
constexpr std::size_t kMaxDescribedKeys = 8;

// True for UTF-8 continuation bytes, whose top two bits are 10.
bool is_utf8_continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// The value is described before it is moved into raw_output; swapping the two lines would describe
// a moved-from value.
NativeStep generic_step(Json value, std::size_t index, std::string display_name) {
  NativeStep step;
  step.step_index = static_cast<std::int64_t>(index);
  step.id = step_id(*step.step_index);
  step.step_type = "generic";
  step.display_name = std::move(display_name);
  step.summary = describe_json_value(value);
  step.raw_output = optional_json(std::move(value));
  return step;
}

}  // namespace

std::string describe_json_value(const Json& value) {
  switch (value.type()) {
    case Json::value_t::boolean: return value.get<bool>() ? "boolean: true" : "boolean: false";
    case Json::value_t::number_unsigned:
    case Json::value_t::number_integer:
    case Json::value_t::number_float: return "number: " + to_json_text(value);
    case Json::value_t::string: {
      const std::string& text = value.get_ref<const std::string&>();
      if (text.size() <= kMaxDescribedStringBytes) return "string: " + text;
      std::size_t cut = kMaxDescribedStringBytes;
      while (cut > 0 && is_utf8_continuation(text[cut])) --cut;
      return "string: " + text.substr(0, cut) + "...";
    }
    case Json::value_t::array: return "array with " + std::to_string(value.size()) + " items";
    case Json::value_t::object: {
      std::string out = "object with keys: ";
      std::size_t listed = 0;
      // Keys are listed in the object's iteration order and stop after eight; further keys are
      // dropped without any marker.
      for (const auto& [key, member] : value.get_ref<const Json::object_t&>()) {
        if (listed == kMaxDescribedKeys) break;
        if (listed > 0) out += ", ";
        out += key;
        ++listed;
      }
      return out;
    }
    // Reached by null and by any value kind not listed above.
    default: return "null";
  }
}

std::optional<std::size_t> GenericJsonAdapter::step_count(const Json& payload) const {
  if (payload.is_array()) return payload.size();
  if (payload.is_object()) return 1;
  return std::nullopt;
}

std::optional<NativeRun> GenericJsonAdapter::parse(Json&& payload,
                                                   const std::optional<std::string>& source_name) const {
  // Checked before anything is moved out of the payload, so a refused payload stays intact for the
  // caller.
  if (!payload.is_array() && !payload.is_object()) return std::nullopt;
  NativeRun run = new_imported_run(source_name, kRunTexts);
  if (payload.is_array()) {
    auto& items = payload.get_ref<Json::array_t&>();
    run.steps.reserve(items.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
      // Display names count from 1 while step_index counts from 0: the third element has index 2
      // and is named "Generic Item 3".
      run.steps.push_back(generic_step(std::move(items[i]), i, "Generic Item " + std::to_string(i + 1)));
    }
  } else {
    run.steps.push_back(generic_step(std::move(payload), 0, "Generic JSON Root"));
  }
  run.metrics = step_duration_metrics(run.steps);
  return run;
}

}  // namespace quorvel
