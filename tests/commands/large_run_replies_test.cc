// A large generated run taken through the commands a user runs on it: import,
// save, load, list, analyse and compare. Every reply and every stored value
// is compared, by its SHA-256, with what this program answered and stored when
// the fingerprints below were taken, so that work on the speed of these paths
// cannot change a byte of them. The run mixes what the readers and writers
// treat specially: escapes, non-ASCII text, every number kind, deep and empty
// values, long texts, and stored values written by hand in other forms.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "base/digest.h"
#include "base/json.h"
#include "store/crypto.h"
#include "support/data_home.h"

namespace quorvel {
namespace {

using testing::DataHomeTest;
using testing::invoke;
using testing::sql_exec;
using testing::sql_rows;

// Draws from a fixed-seed engine with plain modulo, so that every standard
// library builds the same run.
class Draw {
 public:
  // The standard fixes mt19937_64's output sequence for a given seed, so one seed always yields
  // the same draws.
  explicit Draw(std::uint64_t seed) : engine_(seed) {}
  // Returns a value in [0, n), so n must be above zero; every call in this file passes a positive
  // bound. For example, below(3) turns an engine output of 10 into 1.
  std::uint64_t below(std::uint64_t n) { return engine_() % n; }
  // True when the draw falls in 0 to percent-1; chance(95) succeeds for 95 of the 100 outcomes.
  bool chance(int percent) { return below(100) < static_cast<std::uint64_t>(percent); }
  // N is deduced from the array, so each pick uses one draw and returns a reference into the
  // constant table.
  template <typename T, std::size_t N>
  const T& pick(const T (&items)[N]) {
    return items[below(N)];
  }

 private:
  // The only state. Every call advances it, so the order of draws in step and value fixes the
  // whole run. Moving, adding or removing one draw changes every later value and so every
  // fingerprint.
  std::mt19937_64 engine_;
};

// Plain phrases mixed with texts holding quotes, backslashes, control characters and multi-byte
// sequences. Changing or reordering entries changes which word each draw picks.
constexpr std::string_view kWords[] = {"timed out",
                                       "retry",
                                       "rate limit",
                                       "the",
                                       "tool",
                                       "answer",
                                       "\xC3\xA9t\xC3\xA9",
                                       "\xE2\x9C\x93",
                                       "\xF0\x9F\x98\x80",
                                       "quote\"d",
                                       "back\\slash",
                                       "tab\there",
                                       "line\nbreak",
                                       "\x01\x1F",
                                       "</script>",
                                       "\xE2\x80\xA8",
                                       "null",
                                       "0",
                                       "error: 500",
                                       "context",
                                       "hallucinat",
                                       "permission denied",
                                       "not found",
                                       "invalid JSON",
                                       "empty result",
                                       "loop",
                                       "max tokens"};
// Includes the empty key, keys differing only by case and digit-only keys. value() assigns members
// by key, so a repeated key overwrites the earlier member.
constexpr std::string_view kKeys[] = {"q",          "a",     "B",    "_",     "\xC3\xA9", "a\"b",
                                      "",           "zz",    "Aa",   "aA",    "k\\",      "prompt",
                                      "completion", "model", "tool", "query", "\x7F",     "\xF0\x9F\x98\x80",
                                      "nested",     "10",    "9"};
// Signed zeros, the largest finite double, a subnormal, and values whose text needs many digits,
// so the number writer's edge cases reach the stored and answered text.
constexpr double kDoubles[] = {0.1,
                               -0.0,
                               0.0,
                               1e300,
                               -1e-300,
                               5e-324,
                               123.456,
                               1e16,
                               1e15,
                               2.5e-6,
                               1e-5,
                               1e21,
                               -7.25,
                               3.0,
                               1.7976931348623157e308,
                               0.30000000000000004};
constexpr std::string_view kStepTypes[] = {"llm",       "tool", "retrieval",    "agent",  "chain",
                                           "tool_call", "plan", "final_output", "search", "guardrail"};
// Mixes several spellings of success, failure and unfinished work.
constexpr std::string_view kStatuses[] = {"completed", "ok", "error", "failed", "timeout", "success", "running"};
constexpr std::string_view kModels[] = {"model-x", "gpt-ish", "m"};

// Joins `words` picks with single spaces. text(d, 3) draws three words and adds two spaces;
// text(d, 0) returns an empty string and draws nothing.
std::string text(Draw& d, std::size_t words) {
  std::string out;
  for (std::size_t i = 0; i < words; ++i) {
    if (i > 0) out += ' ';
    out += d.pick(kWords);
  }
  return out;
}

// Builds a random JSON value of any kind. Past depth 5 only cases 0 to 6, all scalars, can be
// drawn, so arrays and objects appear at depths 0 to 5 only.
Json value(Draw& d, int depth) {
  switch (d.below(depth > 5 ? 7 : 9)) {
    case 0: return nullptr;
    case 1: return d.chance(50);
    // Non-negative integers below one million, stored as unsigned.
    case 2: return d.below(1'000'000);
    // Ranges from -1 to -1,000,000,000; the trailing -1 keeps zero out, so the value is always
    // negative.
    case 3: return -static_cast<std::int64_t>(d.below(1'000'000'000)) - 1;
    case 4: return d.pick(kDoubles);
    case 5: return text(d, 1 + d.below(12));
    // Five percent of this branch yields a long run of 1000 to 7999 'x' characters; the rest
    // yields three words.
    case 6: return d.chance(5) ? Json(std::string(1000 + d.below(7000), 'x')) : Json(text(d, 3));
    case 7: {
      Json items = Json::array();
      // Draws the count once, then builds 0 to 4 children, one depth deeper.
      for (std::uint64_t i = d.below(5); i > 0; --i) items.push_back(value(d, depth + 1));
      return items;
    }
    default: {
      Json members = Json::object();
      // Draws up to five members, but a repeated key overwrites the earlier one, so the object may
      // end up smaller.
      for (std::uint64_t i = d.below(6); i > 0; --i) members[std::string(d.pick(kKeys))] = value(d, depth + 1);
      return members;
    }
  }
}

// One step in the shape save_imported_run takes. Each field is drawn in a fixed order, and
// optional fields become JSON null by chance.
Json step(Draw& d, std::size_t index) {
  Json s = Json::object();
  s["id"] = index;
  s["step_index"] = index;
  s["step_type"] = d.chance(95) ? Json(d.pick(kStepTypes)) : Json(nullptr);
  // d.below(3) may be 0, leaving a trailing space: index 4 gives "step 4 ".
  s["display_name"] = "step " + std::to_string(index) + " " + text(d, d.below(3));
  s["summary"] = d.chance(80) ? Json(text(d, d.below(30))) : Json(nullptr);
  s["status"] = d.chance(90) ? Json(d.pick(kStatuses)) : Json(nullptr);
  s["duration_ms"] = d.chance(90) ? Json(d.below(5000)) : Json(nullptr);
  s["error_message"] = d.chance(15) ? Json(text(d, 1 + d.below(8))) : Json(nullptr);
  s["raw_input"] = d.chance(90) ? Json{{"prompt", text(d, d.below(60))}, {"args", value(d, 0)}} : Json(nullptr);
  s["raw_output"] = d.chance(85) ? value(d, 0) : Json(nullptr);
  if (d.chance(80)) {
    Json m = {{"model", d.pick(kModels)}, {"prompt_tokens", d.below(4000)}, {"completion_tokens", d.below(900)}};
    // The cost comes from kDoubles, so it may be negative, zero or huge.
    if (d.chance(30)) m["cost"] = d.pick(kDoubles);
    if (d.chance(20)) m["retry_count"] = d.below(5);
    if (d.chance(10)) m["extra"] = value(d, 2);
    s["metadata"] = m;
  } else {
    s["metadata"] = nullptr;
  }
  return s;
}

// The steps are drawn before the summary and raw_payload_text, so changing the step count also
// changes those texts. Odd seeds give "failed" and even seeds "completed": seed 1 fails, seed 2
// completes.
Json save_request(std::uint64_t seed, std::size_t steps) {
  Draw d(seed);
  Json list = Json::array();
  for (std::size_t i = 0; i < steps; ++i) list.push_back(step(d, i));
  return {{"title", "generated run " + std::to_string(seed)},
          {"status", seed % 2 ? "failed" : "completed"},
          {"summary", text(d, 20)},
          {"started_at", "2026-01-02T03:04:05Z"},
          {"ended_at", nullptr},
          {"wall_time_ms", 123456},
          {"total_tokens", 999},
          {"total_tokens_in", 555},
          {"total_tokens_out", 444},
          {"total_cost", 0.125},
          {"source_schema", "native"},
          {"adapter_name", "native"},
          {"support_level", "native"},
          {"import_warnings", {"one warning", "\xC3\xA9 two"}},
          {"raw_payload_text", text(d, 200)},
          {"store_raw_payload", true},
          {"payload_sha256", std::string(64, 'a')},
          {"provenance_status", "unsigned"},
          {"provenance_signer", nullptr},
          {"steps", list}};
}

// An OpenTelemetry trace of `spans` spans whose attributes carry the same
// kinds of text and numbers.
Json otel_trace(std::uint64_t seed, std::size_t spans) {
  Draw d(seed);
  Json list = Json::array();
  constexpr std::string_view kKinds[] = {"LLM", "TOOL", "RETRIEVER", "CHAIN", "AGENT"};
  for (std::size_t i = 0; i < spans; ++i) {
    // Starts sit 5 ms apart (5,000,000 ns) from a fixed nanosecond base, and each end adds 0 to
    // 2999 ms.
    const std::uint64_t start = 1'700'000'000'000'000'000ull + i * 5'000'000;
    // Strings become stringValue and anything else intValue. Every call below passes a string,
    // token counts included via std::to_string, so each attribute is written as stringValue.
    auto attr = [](std::string_view key, Json v) {
      return Json{{"key", key}, {"value", v.is_string() ? Json{{"stringValue", v}} : Json{{"intValue", v}}}};
    };
    // The last digit of the seed ends the trace id, so seed 11 ends in 1. Span i names span i-1 as
    // parent, and span 0 names itself.
    list.push_back(
        {{"traceId", "0000000000000000000000000000000" + std::to_string(seed % 10)},
         {"spanId", std::to_string(1000000 + i)},
         {"parentSpanId", std::to_string(1000000 + (i > 0 ? i - 1 : 0))},
         {"name", std::string(d.pick(kKinds)) + "_" + std::to_string(i)},
         {"kind", 1},
         {"startTimeUnixNano", std::to_string(start)},
         {"endTimeUnixNano", std::to_string(start + d.below(3000) * 1'000'000)},
         {"attributes",
          {attr("openinference.span.kind", std::string(d.pick(kKinds))), attr("input.value", text(d, d.below(40))),
           attr("output.value", text(d, d.below(40))), attr("llm.token_count.prompt", std::to_string(d.below(4000))),
           attr("llm.token_count.completion", std::to_string(d.below(900))),
           attr("llm.model_name", std::string(d.pick(kModels)))}},
         {"status", {{"code", d.below(3)}, {"message", d.chance(20) ? text(d, 4) : ""}}}});
  }
  // Wraps all spans in one resource with no attributes and one scope.
  return {{"resourceSpans",
           {{{"resource", {{"attributes", Json::array()}}},
             {"scopeSpans", {{{"scope", {{"name", "generated"}}}, {"spans", list}}}}}}}};
}

// The payload as the program receives it: JSON text, read by its reader.
Json payload(const Json& value) { return parse_json(to_json_text(value)).value(); }

// The reply's text with the store's clock readings blanked out.
std::string without_clock(std::string text) {
  // Each key's value is overwritten by exactly 19 characters, the mask's own length, so the text
  // keeps its length. If fewer than 19 characters follow, replace stops at the end of the text.
  for (std::string_view key : {"\"created_at\":\"", "\"updated_at\":\""}) {
    // Searching again from at + 1 blanks every occurrence, not just the first.
    for (std::size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + 1)) {
      text.replace(at + key.size(), 19, "YYYY-MM-DD hh:mm:ss");
    }
  }
  return text;
}

// The "ok:" and "error:" prefixes make a success and a failure with the same text hash
// differently. Clock readings are blanked only in successful replies.
std::string fingerprint(const Reply& reply) {
  return sha256_hex(reply ? "ok:" + without_clock(*reply) : "error:" + reply.error());
}

// Every stored column of every run and step, decrypted, clock columns left out.
std::string stored_fingerprint() {
  KeyCache keys;
  std::string all;
  // Each row arrives as '|'-joined text. Cells are split, encrypted cells are replaced by their
  // plain text, each cell is ended by 0x1E and each row by a newline. An empty cell still adds its
  // separator, so column boundaries stay in the hash.
  auto add_rows = [&](std::string_view sql) {
    for (const std::string& row : sql_rows(sql)) {
      std::size_t start = 0;
      while (true) {
        const std::size_t bar = row.find('|', start);
        // When no '|' remains, bar - start wraps to a huge count and substr takes the rest of the
        // row.
        const std::string_view cell = std::string_view(row).substr(start, bar - start);
        // A failed decryption is hashed as its fault message instead of stopping, so a changed
        // message shows up as a mismatch.
        if (cell.starts_with("enc:v1:")) {
          auto plain = decrypt_text(keys, cell);
          all += plain ? "plain:" + *plain : "fault:" + plain.error();
        } else {
          all += cell;
        }
        all += '\x1E';
        if (bar == std::string::npos) break;
        start = bar + 1;
      }
      all += '\n';
    }
  };
  // Encrypted values are written with '|' free base64, and plain columns of
  // this run hold no '|', so splitting at it finds every column.
  add_rows(
      "SELECT id, title, status, summary, started_at, ended_at, wall_time_ms, total_tokens, total_tokens_in, "
      "total_tokens_out, total_cost, source_schema, adapter_name, support_level, import_warnings, "
      "raw_payload_text, payload_sha256, provenance_status, provenance_signer FROM runs ORDER BY id");
  // Both queries order by id, so the hash does not depend on the order the database returns rows.
  add_rows(
      "SELECT id, run_id, step_index, step_type, display_name, summary, status, duration_ms, error_message, "
      "raw_input, raw_output, metadata FROM steps ORDER BY id");
  return sha256_hex(all);
}

// analyze_run's argument as the page builds it from a get_run_detail reply.
Json analyze_request(const std::string& detail_text) {
  // Adds up only unsigned durations, skipping nulls: steps of 100, null and 250 ms give 350.
  const Json detail = parse_json(detail_text).value();
  Json steps = Json::array();
  std::uint64_t total = 0;
  for (const Json& s : detail["steps"]) {
    if (s["duration_ms"].is_number_unsigned()) total += s["duration_ms"].get<std::uint64_t>();
    // Copies eleven step fields by name, so any other field in the detail reply is not sent.
    steps.push_back({{"id", s["id"]},
                     {"step_index", s["step_index"]},
                     {"step_type", s["step_type"]},
                     {"display_name", s["display_name"]},
                     {"summary", s["summary"]},
                     {"status", s["status"]},
                     {"duration_ms", s["duration_ms"]},
                     {"error_message", s["error_message"]},
                     {"raw_input", s["raw_input"]},
                     {"raw_output", s["raw_output"]},
                     {"metadata", s["metadata"]}});
  }
  // The run's summary and estimated cost are sent as null. total_duration_ms is the summed step
  // time, not the run's wall_time_ms.
  const Json& run = detail["run"];
  return {
      {"request",
       {{"run",
         {{"id", run["id"]},
          {"status", run["status"]},
          {"summary", nullptr},
          {"title", run["title"]},
          {"metrics",
           {{"total_duration_ms", total},
            {"total_tokens_in", run["total_tokens_in"]},
            {"total_tokens_out", run["total_tokens_out"]},
            {"estimated_cost", nullptr}}},
          {"steps", steps}}},
        {"options", {{"slow_threshold_ms", 1200}, {"include_secondary", true}, {"include_recommendations", true}}}}}};
}

class LargeRunRepliesTest : public DataHomeTest {};

// Every fingerprint is collected first and compared at the end, so one mismatch does not hide the
// others. ASSERTs stop the test only where a later step needs the reply.
TEST_F(LargeRunRepliesTest, RepliesAndStoredValuesKeepEveryByte) {
  struct Fingerprint {
    const char* what;
    std::string got;
    const char* want;
  };
  std::vector<Fingerprint> seen;

  // Neither import is asserted to succeed; an error reply is fingerprinted like any other.
  const Reply imported = invoke("import_trace", payload({{"request", {{"payload", otel_trace(11, 2500)}}}}));
  seen.push_back({"import_trace of a trace", fingerprint(imported),
                  "346fce1cc0db71cf18608ea09f69d721379262977b159afacdefd2060281dec3"});
  const Reply imported_run = invoke("import_trace", payload({{"request", {{"payload", save_request(12, 300)}}}}));
  seen.push_back({"import_trace of a native run", fingerprint(imported_run),
                  "9ab9dd53d08f281237324073ce6f820e669953e13fe0d934be6ad3070a6f9f6e"});

  // Saved before any other run in this test, the first save becomes run 1, which get_run_detail
  // loads below.
  const Reply saved_a = invoke("save_imported_run", payload({{"request", save_request(1, 2000)}}));
  ASSERT_TRUE(saved_a) << saved_a.error();
  seen.push_back(
      {"save_imported_run", fingerprint(saved_a), "d5102dcddea3837419b561f2a0d93fc08b0401eda97f5a91622b7ee19c30ad48"});
  const Reply saved_b = invoke("save_imported_run", payload({{"request", save_request(2, 1500)}}));
  ASSERT_TRUE(saved_b) << saved_b.error();
  // Taken after both saves, so the stored fingerprint covers runs 1 and 2 and all 3500 steps.
  seen.push_back(
      {"stored values", stored_fingerprint(), "fb05472bd08c55d59b8e1ac70f4046d4c19da13d5e079e1bb471004b1870b4c9"});

  const Reply detail_a = invoke("get_run_detail", payload({{"runId", 1}}));
  ASSERT_TRUE(detail_a) << detail_a.error();
  // The same expected hash as the save reply, so saving answers exactly what loading that run
  // later answers.
  seen.push_back(
      {"get_run_detail", fingerprint(detail_a), "d5102dcddea3837419b561f2a0d93fc08b0401eda97f5a91622b7ee19c30ad48"});
  const Reply detail_b = invoke("get_run_detail", payload({{"runId", 2}}));
  ASSERT_TRUE(detail_b) << detail_b.error();
  seen.push_back({"list_runs", fingerprint(invoke("list_runs", Json::object())),
                  "1e505881930be10d461ce69c454865523b1ccc92cf35c71d9bb7fc5f8ef7c5ac"});

  const Json analyze = analyze_request(*detail_a);
  seen.push_back({"analyze_run", fingerprint(invoke("analyze_run", payload(analyze))),
                  "b8239d194c088feb817dcef89c8840a505f30bd8a9d76dda0e6bf790130c0f66"});
  // run_a and run_b are the run parts of the two analyze requests, built from runs 1 and 2.
  const Json compare = {{"request",
                         {{"run_a", analyze["request"]["run"]},
                          {"run_b", analyze_request(*detail_b)["request"]["run"]},
                          {"options", Json::object()}}}};
  seen.push_back({"analyze_compare", fingerprint(invoke("analyze_compare", payload(compare))),
                  "f633bb15e21786c8fc8b90da08e0a101f3c168f062ebbf0add3edd3fbe26ab52"});

  for (const Fingerprint& f : seen) EXPECT_EQ(f.got, f.want) << f.what;
}

// Stored values need not be the compact text: older rows, plain rows and rows
// written by other tools are read and answered in the one compact form, and a
// value that cannot be read fails the load with the same message.
TEST_F(LargeRunRepliesTest, StoredValuesInOtherFormsAnswerAsBefore) {
  // Forty steps guarantee a step with step_index 7 for the updates below.
  ASSERT_TRUE(invoke("save_imported_run", payload({{"request", save_request(3, 40)}})));
  struct Case {
    const char* stored;
    const char* want;  // SHA-256 of the reply
  };
  // Each text becomes the whole stored raw_output of that step. Each expected hash pins whatever
  // loading run 1 answered for it, success or failure.
  const Case cases[] = {
      {R"({"b":1,"a":2})", "f094e69b0a456eb2b6d9f766536243e4ad5005256f35f23a163504359104a4a3"},
      {R"( {"a" : [1, 2.0, -0, 1E2, 1e400]} )", "c6f4159ce13105c7572bb7dcba59a60a9dbc79763206d00e63f8f0c0d3beae84"},
      {R"({"a":1,"a":2})", "8493c3592132f0987ee866f2d9cc86a79615017400d5166d367ba44e1ca10c6f"},
      {R"({"s":"\u00e9\/\ud83d\ude00\u001f\u007f"})",
       "1f68b9212922f128fc1065c45263ede65372dfeecf72ddb5c49680bceda22be3"},
      {R"({"n":-0.0,"m":100000000000000000000,"k":-9223372036854775809,"j":1.5e-7})",
       "2cede6683a87f4d1a9f229fa11a666087d5e1f0c64955cfa5a95bd998bbf0b28"},
      {R"([])", "28b93bc5b74dfdbf69be852c8bf52af4d98bd02cd282e697d7e8d43624ecb547"},
      {R"("text")", "2485d4dc92a45b4df9b4dc0d72a9e79f8a90c417f5b02d3384dd80b2903c90a4"},
      {R"(12)", "1c0ae148356fb23d14c7189abadb1012068ba065c9f59f9ecfe68714efe1b332"},
      {R"(null)", "bad773f1a7467337b06c53773bc39f065b8661c4bf366928ba4a390bb9d7829e"},
      {R"({"a":1}x)", "c62602704f7ec66c6995966786a30c611e9212952385ed21ea0268493f685a16"},
      {R"({"a":)", "e4cb41e164d0d49282a2afa210f589c9b712bb0f91094971cf204bfd841277e4"},
      {"{\"a\":\"\xC3\"}", "b944d894212c3adb6bd14f2bb78cff4fb7e18972dfc1f0d9b99fd9761dc8fe4f"},
      {R"({"a":"tab	inside"})", "b48b03a3c21d1edec164bdc7fc800c616ac1683fc1f893a258f06a2336733836"},
      {"", "ad7c4038dc22a67cd0cb833c6518f894eed305d7135b8b7d6111505503ffb08c"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    // The SQL is built by concatenation; no case text contains a single quote. Each case
    // overwrites the last, so only one form is stored at a time.
    sql_exec("UPDATE steps SET raw_output = '" + std::string(c.stored) + "' WHERE step_index = 7");
    EXPECT_EQ(fingerprint(invoke("get_run_detail", payload({{"runId", 1}}))), c.want);
  }
}

}  // namespace
}  // namespace quorvel
