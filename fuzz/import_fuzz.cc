// A trace through `import_trace` as the page sends it, then what the import
// answered through the commands the page calls next: whatever the import
// accepts, saving and analysing accept too. The page's requests are built
// from the reply and read back from their text, as the shell reads a call.
// Saving is checked up to the store (reading and limits), not written. A
// refused import quotes the request short and on one line.
//
// The input is JSON text: an object with a `payload` member is the whole
// import request, anything else is the payload of a request without options.
#include <cstddef>
#include <cstdint>
#include <string>

#include "base/json.h"
#include "fuzz_support.h"
#include "store/save_run_request.h"
#include "support/page_requests.h"

using namespace quorvel;
using quorvel::fuzz::invoke;
using quorvel::fuzz::require;

namespace {

// The arguments of a later command, read from the page's text.
Json read_arguments(const std::string& text, const char* command) {
  auto arguments = parse_json(text);
  require(arguments.has_value(),
          std::string(command) + " cannot read the page's arguments: " + (arguments ? "" : arguments.error()));
  return std::move(*arguments);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  ::unsetenv("QUORVEL_IMPORT_HMAC_KEY");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto input = parse_json(fuzz::as_text(data, size));
  if (!input) return 0;
  Json request =
      input->is_object() && input->contains("payload") ? std::move(*input) : Json{{"payload", std::move(*input)}};
  Reply imported = invoke("import_trace", Json{{"request", std::move(request)}});
  if (!imported) {
    fuzz::require_bounded_message(imported.error());
    return 0;
  }

  auto reply = parse_json(*imported);
  require(reply.has_value(), "the import reply is not JSON text: " + (reply ? "" : reply.error()));
  require(reply->is_object() && reply->contains("run"), "the import reply holds no run");

  Json save = read_arguments(testing::save_arguments_for(*reply), "save_imported_run");
  auto save_request = read_save_run_request(save["request"]);
  require(save_request.has_value(),
          "save_imported_run refuses the imported run: " + (save_request ? "" : save_request.error()));
  auto limits = check_save_run_request(*save_request);
  require(limits.has_value(), "save_imported_run refuses the imported run: " + (limits ? "" : limits.error()));

  const std::string run = to_json_text((*reply)["run"]);
  Reply analysed = invoke("analyze_run", read_arguments(testing::analyze_arguments_for(run), "analyze_run"));
  require(analysed.has_value(), "analyze_run refuses the imported run: " + (analysed ? "" : analysed.error()));
  Reply compared = invoke("analyze_compare", read_arguments(testing::compare_arguments_for(run), "analyze_compare"));
  require(compared.has_value(), "analyze_compare refuses the imported run: " + (compared ? "" : compared.error()));
  return 0;
}
