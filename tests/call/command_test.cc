/*
 * Checks the readers that pull one key out of a command payload, and the Responder that carries a
 * command's single reply. Every reader error is the reader's own text behind the prefix "invalid
 * args `key` for command `name`: ". A raw bytes payload is refused whenever a key is asked for.
 */
#include "call/command.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "support/json_text.h"

namespace quorvel {
namespace {

using testing::json;

// read_i64_value takes the whole signed 64-bit range. INT64_MIN passes, while 9223372036854775808,
// one above INT64_MAX, is an invalid value rather than an invalid type. Strings, fractions and
// null are type errors.
TEST(ReadArgumentTest, DecodesIntegersWithTheReadersMessages) {
  struct Case {
    CommandPayload payload;
    std::optional<std::int64_t> value;
    const char* error;
  };
  const Case cases[] = {
      {json(R"({"runId":42,"other":"x"})"), 42, nullptr},
      {json(R"({"runId":-9223372036854775808})"), INT64_MIN, nullptr},
      {json(R"({"runId":0})"), 0, nullptr},
      {Json::object(), std::nullopt,
       "invalid args `runId` for command `get_run_detail`: command get_run_detail missing required key runId"},
      {json(R"({"runId":"12"})"), std::nullopt,
       "invalid args `runId` for command `get_run_detail`: invalid type: string \"12\", expected i64"},
      {json(R"({"runId":1.5})"), std::nullopt,
       "invalid args `runId` for command `get_run_detail`: invalid type: floating point `1.5`, expected i64"},
      {json(R"({"runId":9223372036854775808})"), std::nullopt,
       "invalid args `runId` for command `get_run_detail`: invalid value: integer `9223372036854775808`, "
       "expected i64"},
      {json(R"({"runId":null})"), std::nullopt,
       "invalid args `runId` for command `get_run_detail`: invalid type: null, expected i64"},
      {RawPayload{"1"}, std::nullopt,
       "invalid args `runId` for command `get_run_detail`: command get_run_detail expected a value for key runId "
       "but the IPC call used a bytes payload"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error ? c.error : "ok");
    auto value = read_argument("get_run_detail", "runId", c.payload, read_i64_value);
    if (c.error == nullptr) {
      ASSERT_TRUE(value) << value.error();
      EXPECT_EQ(*value, *c.value);
    } else {
      ASSERT_FALSE(value);
      EXPECT_EQ(value.error(), c.error);
    }
  }
}

// A missing key, a null value and even a non-object payload such as [5] all give nullopt. Only a
// present value is range-checked: 4294967295 is accepted, and both -1 and 4294967296 are refused.
TEST(ReadArgumentTest, OptionalArgumentMayBeMissingOrNull) {
  struct Case {
    CommandPayload payload;
    std::optional<std::uint32_t> value;
    const char* error;
  };
  const Case cases[] = {
      {Json::object(), std::nullopt, nullptr},
      {json(R"({"limit":null})"), std::nullopt, nullptr},
      {json("[5]"), std::nullopt, nullptr},
      {json(R"({"limit":4294967295})"), 4294967295u, nullptr},
      {json(R"({"limit":-1})"), std::nullopt,
       "invalid args `limit` for command `list_diagnosis_feedback`: invalid value: integer `-1`, expected u32"},
      {json(R"({"limit":4294967296})"), std::nullopt,
       "invalid args `limit` for command `list_diagnosis_feedback`: invalid value: integer `4294967296`, "
       "expected u32"},
      {RawPayload{""}, std::nullopt,
       "invalid args `limit` for command `list_diagnosis_feedback`: command list_diagnosis_feedback expected a "
       "value for key limit but the IPC call used a bytes payload"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error ? c.error : "ok");
    auto value = read_optional_argument("list_diagnosis_feedback", "limit", c.payload, read_u32_value);
    if (c.error == nullptr) {
      ASSERT_TRUE(value) << value.error();
      EXPECT_EQ(*value, c.value);
    } else {
      ASSERT_FALSE(value);
      EXPECT_EQ(value.error(), c.error);
    }
  }
}

// Taking leaves the key in place with a null value, while the other keys stay as they were.
TEST(ReadArgumentTest, TakeArgumentMovesTheValueOutOfThePayload) {
  CommandPayload payload = json(R"({"request":{"big":[1,2,3]},"other":1})");
  auto taken =
      take_argument("cmd", "request", payload, [](Json value) -> std::expected<Json, std::string> { return value; });
  ASSERT_TRUE(taken);
  EXPECT_EQ(to_json_text(*taken), R"({"big":[1,2,3]})");
  EXPECT_EQ(to_json_text(std::get<Json>(payload)), R"({"other":1,"request":null})");

  CommandPayload missing = Json::object();
  // On a missing key the reader is not called, since the error carries no "never" text.
  auto refused = take_argument("cmd", "request", missing, [](Json value) -> std::expected<Json, std::string> {
    return std::unexpected("never " + to_json_text(value));
  });
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "invalid args `request` for command `cmd`: command cmd missing required key request");
}

// Copies share one answered state. The first answer from any copy is delivered, and later ones,
// errors included, are dropped.
TEST(ResponderTest, DeliversOnlyTheFirstAnswerFromAnyCopy) {
  std::vector<Reply> answers;
  Responder responder([&answers](Reply reply) { answers.push_back(std::move(reply)); });
  Responder copy = responder;
  EXPECT_FALSE(responder.answered());
  copy.answer(std::string("[]"));
  responder.answer(std::unexpected(std::string("late")));
  copy.answer(std::string("{}"));
  EXPECT_TRUE(responder.answered());
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0], Reply("[]"));

  Responder detached;  // answers go nowhere and nothing breaks
  detached.answer(std::string("1"));
  // A responder built without a callback never reports answered, even after answer is called.
  EXPECT_FALSE(detached.answered());
}

}  // namespace
}  // namespace quorvel
