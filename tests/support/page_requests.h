// The requests the page builds from one command's reply for the next one,
// for tests and fuzz targets that drive a run through several commands.
// Each is returned as the text the page sends, so that the caller reads it
// back as the shell does, with the reader's depth limit.
#pragma once

#include <cstdint>
#include <string>

#include "base/json.h"

namespace quorvel::testing {

// The `save_imported_run` argument for an import reply, filled as the page
// fills it: the run's title, status and summary (with the page's defaults),
// its metrics, the reply's schema, adapter, support level, warnings, hash
// and provenance, no raw payload, and the run's steps.
inline std::string save_arguments_for(const Json& import_reply) {
  const Json& run = import_reply.at("run");
  const Json& metrics = run.contains("metrics") ? run.at("metrics") : Json(nullptr);
  auto metric = [&](const char* key) {
    return metrics.is_object() ? metrics.value(key, Json(nullptr)) : Json(nullptr);
  };
  auto or_default = [&](const char* key, const char* fallback) {
    const Json value = run.value(key, Json(nullptr));
    return value.is_null() ? Json(fallback) : value;
  };
  const Json tokens_in = metric("total_tokens_in");
  const Json tokens_out = metric("total_tokens_out");
  Json total_tokens = nullptr;
  if (!tokens_in.is_null() || !tokens_out.is_null()) {
    total_tokens = (tokens_in.is_null() ? 0 : tokens_in.get<std::uint64_t>()) +
                   (tokens_out.is_null() ? 0 : tokens_out.get<std::uint64_t>());
  }
  Json request = {
      {"title", or_default("title", "Imported Logs Run")},
      {"status", or_default("status", "completed")},
      {"summary", or_default("summary", "Imported run")},
      {"started_at", nullptr},
      {"ended_at", nullptr},
      {"wall_time_ms", metric("total_duration_ms")},
      {"total_tokens", total_tokens},
      {"total_tokens_in", tokens_in},
      {"total_tokens_out", tokens_out},
      {"total_cost", metric("estimated_cost")},
      {"source_schema", import_reply.at("detected_schema")},
      {"adapter_name", import_reply.at("adapter_name")},
      {"support_level", import_reply.at("support_level")},
      {"import_warnings", import_reply.at("import_warnings")},
      {"raw_payload_text", nullptr},
      {"payload_sha256", import_reply.at("payload_sha256")},
      {"provenance_status", import_reply.at("provenance_status")},
      {"provenance_signer", import_reply.at("provenance_signer")},
      {"store_raw_payload", false},
      {"steps", run.at("steps")},
  };
  return "{\"request\":" + to_json_text(request) + "}";
}

// The `analyze_run` argument for a run, and the `analyze_compare` argument
// comparing a run with itself, the run given as its JSON text.
inline std::string analyze_arguments_for(const std::string& run_text) {
  return "{\"request\":{\"run\":" + run_text + "}}";
}
inline std::string compare_arguments_for(const std::string& run_text) {
  return "{\"request\":{\"run_a\":" + run_text + ",\"run_b\":" + run_text + "}}";
}

}  // namespace quorvel::testing
