// A trace through `import_trace` as the page sends it, then the imported run
// through `analyze_run` and `analyze_compare` the way the page hands it on:
// the reply's run written as text and read back as the next call's argument.
//
// The input is JSON text: an object with a `payload` member is the whole
// import request, anything else is the payload of a request without options.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "ingest/json.h"

using namespace quorvel;
using quorvel::fuzz::invoke;
using quorvel::fuzz::require;

namespace {

// The argument text of a later command, read as the shell reads a call.
std::expected<Json, std::string> argument(const std::string& request_text) {
  return parse_json("{\"request\":" + request_text + "}");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  ::unsetenv("QUORVEL_IMPORT_HMAC_KEY");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto input = parse_json(fuzz::as_text(data, size));
  if (!input) return 0;
  Json request = input->is_object() && input->contains("payload") ? std::move(*input)
                                                                   : Json{{"payload", std::move(*input)}};
  Reply imported = invoke("import_trace", Json{{"request", std::move(request)}});
  if (!imported) return 0;

  auto reply = parse_json(*imported);
  if (!reply) return 0;
  require(reply->is_object() && reply->contains("run"), "the import reply holds no run");
  const std::string run = to_json_text((*reply)["run"]);

  if (auto analyze = argument("{\"run\":" + run + "}")) {
    (void)invoke("analyze_run", std::move(*analyze));
  }
  if (auto compare = argument("{\"run_a\":" + run + ",\"run_b\":" + run + "}")) {
    (void)invoke("analyze_compare", std::move(*compare));
  }
  return 0;
}
