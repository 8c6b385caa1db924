// The readers of a diagnosis rating: from stored text (document order) and
// from a command's parsed argument.
//
// A record either reader accepts is written as compact text that the text
// reader reads back to the same record, written the same way again. A text
// the text reader accepts is accepted by the argument reader as well, with
// the same record. Validation judges any record read without failing.
#include <cstddef>
#include <cstdint>
#include <string>

#include "base/json.h"
#include "feedback/feedback_record.h"
#include "feedback/feedback_validation.h"
#include "fuzz_support.h"

using namespace quorvel;
using quorvel::fuzz::require;

namespace {

void check_round_trip(const DiagnosisFeedbackInput& record) {
  const std::string written = to_json_text(record);
  auto again = parse_feedback_payload(written);
  require(again.has_value(), "a rating's own text is refused: " + (again ? "" : again.error()));
  require(*again == record, "a rating's own text reads back to another record");
  require(to_json_text(*again) == written, "a rating's text is not written the same way twice");
  (void)validate_feedback(record);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto text = fuzz::as_text(data, size);
  auto stored = parse_feedback_payload(text);
  if (stored) check_round_trip(*stored);

  auto value = parse_json(text);
  if (!value) {
    require(!stored, "the rating reader accepts a text that is not JSON");
    return 0;
  }
  auto argument = read_feedback_argument(*value);
  if (stored) {
    require(argument.has_value(),
            "the argument reader refuses a rating the text reader reads: " + (argument ? "" : argument.error()));
    require(*argument == *stored, "the two readers read one text to different ratings");
  }
  if (argument) check_round_trip(*argument);
  return 0;
}
