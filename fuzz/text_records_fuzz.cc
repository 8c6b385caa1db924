// The document-order cursor and the records read from received text.
//
// The first byte picks what reads the rest. The cursor, walked value by value
// (whole subtrees read at once below a depth the second byte picks), must
// agree with parse_json: the same value for a text both accept, and the same
// message for a text both refuse. A record reader that accepts a text must
// accept its own compact writing of the record and read it back to the same
// record; its refusals quote the text short and on one line.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/json.h"
#include "base/json_cursor.h"
#include "commands/feedback/submit_feedback_remote.h"
#include "commands/notifications.h"
#include "fuzz_support.h"
#include "store/run_rows.h"
#include "updates/update_check.h"

using namespace quorvel;
using quorvel::fuzz::require;

namespace {

// Reads the value at the cursor into a Json the way parse_json builds one (a
// repeated key keeps its last value); containers at `whole_from` levels and
// deeper are read with read_value.
std::expected<Json, std::string> walk(JsonCursor& cursor, std::size_t depth, std::size_t whole_from) {
  if (depth >= whole_from) return cursor.read_value();
  auto kind = cursor.peek();
  if (!kind) return std::unexpected(kind.error());
  if (*kind == JsonCursor::Kind::kObject) {
    if (auto r = cursor.begin_object(); !r) return std::unexpected(r.error());
    Json object = Json::object();
    while (true) {
      auto key = cursor.next_key();
      if (!key) return std::unexpected(key.error());
      if (!*key) return object;
      auto member = walk(cursor, depth + 1, whole_from);
      if (!member) return member;
      object[**key] = std::move(*member);
    }
  }
  if (*kind == JsonCursor::Kind::kArray) {
    if (auto r = cursor.begin_array(); !r) return std::unexpected(r.error());
    Json array = Json::array();
    while (true) {
      auto more = cursor.next_item();
      if (!more) return std::unexpected(more.error());
      if (!*more) return array;
      auto item = walk(cursor, depth + 1, whole_from);
      if (!item) return item;
      array.push_back(std::move(*item));
    }
  }
  return cursor.read_value();
}

void check_cursor(std::string_view text, std::size_t whole_from) {
  JsonCursor cursor(text);
  auto walked = walk(cursor, 0, whole_from);
  std::expected<void, std::string> end;
  if (walked) end = cursor.finish();
  auto parsed = parse_json(text);
  if (parsed) {
    require(walked.has_value() && end.has_value(),
            "the cursor refuses a text parse_json reads: " + (walked ? (end ? "" : end.error()) : walked.error()));
    require(to_json_text(*walked) == to_json_text(*parsed), "the cursor reads another value than parse_json");
    return;
  }
  const std::string cursor_error = !walked ? walked.error() : !end ? end.error() : "(accepted)";
  require(cursor_error == parsed.error(),
          "the cursor says \"" + cursor_error + "\" where parse_json says \"" + parsed.error() + "\"");
}

// A reader of one record from text; the record is written by its write_json.
template <typename Read>
void check_record(std::string_view text, Read read) {
  JsonCursor cursor(text);
  auto record = read(cursor);
  if (!record) {
    fuzz::require_bounded_message(record.error());
    return;
  }
  if (auto end = cursor.finish(); !end) {
    fuzz::require_bounded_message(end.error());
    return;
  }
  const std::string written = to_json_text(*record);
  JsonCursor again_cursor(written);
  auto again = read(again_cursor);
  require(again.has_value(), "a record's own text is refused: " + (again ? "" : again.error()));
  require(again_cursor.finish().has_value(), "a record's own text has trailing characters");
  require(to_json_text(*again) == written, "a record's own text reads back to another record");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::uint8_t pick = data[0];
  const std::size_t whole_from = data[1] % 8 == 0 ? kMaxJsonDepth + 1 : data[1] % 8;
  const std::string_view text = fuzz::as_text(data + 2, size - 2);
  switch (pick % 7) {
    case 0: check_cursor(text, whole_from); break;
    case 1: check_record(text, read_check_for_updates_response); break;
    case 2: check_record(text, read_record_release_install_response); break;
    case 3: check_record(text, read_get_notifications_response); break;
    case 4: check_record(text, read_ack_notification_response); break;
    case 5: check_record(text, read_submit_feedback_response); break;
    case 6: {
      auto warnings = parse_import_warnings(text);
      if (!warnings) break;
      Json list = Json::array();
      for (const std::string& w : *warnings) list.push_back(w);
      auto again = parse_import_warnings(to_json_text(list));
      require(again.has_value() && *again == *warnings, "import warnings do not read back");
      break;
    }
  }
  return 0;
}
