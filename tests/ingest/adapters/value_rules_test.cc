/*
 * Tests the three value readers the adapters share. Each takes a pointer to a JSON value and
 * returns nullopt when the value does not fit its rule, and each case table pairs literal JSON
 * text with the expected reading.
 */
#include "ingest/adapters/value_rules.h"

#include <gtest/gtest.h>

#include <cmath>

#include "adapter_fixtures.h"

namespace quorvel {
namespace {

using testing::json;

TEST(ValueRulesTest, UnsignedReadingTakesPlainIntegersAndDigitTexts) {
  struct Case {
    const char* value;
    std::optional<std::uint64_t> expected;
  };
  // Accepts non-negative JSON integers up to the unsigned 64-bit maximum, and texts of decimal
  // digits with an optional plus and leading zeros. Floats without a fraction, exponents, spaces,
  // minus signs, other JSON types and one past the maximum are refused.
  const Case cases[] = {
      {"40", 40},
      {"0", 0},
      {"18446744073709551615", 18446744073709551615u},
      {R"("+40")", 40},
      {R"("007")", 7},
      {R"("18446744073709551615")", 18446744073709551615u},
      {R"("18446744073709551616")", std::nullopt},
      {"-5", std::nullopt},
      {"12.5", std::nullopt},
      {"12.0", std::nullopt},
      {"1e3", std::nullopt},
      {R"("12 ")", std::nullopt},
      {R"(" 12")", std::nullopt},
      {R"("-3")", std::nullopt},
      {R"("")", std::nullopt},
      {R"("+")", std::nullopt},
      {R"("1.5")", std::nullopt},
      {"true", std::nullopt},
      {"null", std::nullopt},
      {"[1]", std::nullopt},
      {R"({"a":1})", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    Json value = json(c.value);
    EXPECT_EQ(unsigned_value(&value), c.expected);
  }
  // A null pointer reads as nothing.
  EXPECT_EQ(unsigned_value(nullptr), std::nullopt);
}

TEST(ValueRulesTest, NumberReadingTakesNumbersAndFloatingPointTexts) {
  struct Case {
    const char* value;
    std::optional<double> expected;
  };
  // Any JSON number is read. Texts take float forms: digits may be missing on one side of the
  // point, an exponent is allowed, and so are the words for infinity in any case. An out-of-range
  // exponent gives infinity rather than failing. Empty or partial texts, spaces, commas, hex and
  // the nan(...) form are refused.
  const Case cases[] = {
      {"3", 3.0},
      {"-2", -2.0},
      {"0.25", 0.25},
      {R"("0.25")", 0.25},
      {R"("+1.5e2")", 150.0},
      {R"("-7")", -7.0},
      {R"("5.")", 5.0},
      {R"(".5")", 0.5},
      {R"("1E3")", 1000.0},
      {R"("1e400")", HUGE_VAL},
      {R"("-Infinity")", -HUGE_VAL},
      {R"("INF")", HUGE_VAL},
      {R"("")", std::nullopt},
      {R"(".")", std::nullopt},
      {R"("1e")", std::nullopt},
      {R"(" 1")", std::nullopt},
      {R"("1,5")", std::nullopt},
      {R"("0x10")", std::nullopt},
      {"\"nan(1)\"", std::nullopt},
      {R"("abc")", std::nullopt},
      {"true", std::nullopt},
      {"null", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    Json value = json(c.value);
    EXPECT_EQ(number_value(&value), c.expected);
  }
  // The NaN text is accepted, and it is checked apart from the table because NaN never compares
  // equal.
  Json nan_text = json(R"("NaN")");
  auto nan = number_value(&nan_text);
  ASSERT_TRUE(nan);
  EXPECT_TRUE(std::isnan(*nan));
}

TEST(ValueRulesTest, SignedIndexReadingTakesOnlyIntegersInRange) {
  struct Case {
    const char* value;
    std::optional<std::int64_t> expected;
  };
  // Only JSON integers within the signed 64-bit range are taken; 7.0 and the text "7" are refused.
  const Case cases[] = {
      {"7", 7},
      {"-2", -2},
      {"9223372036854775807", INT64_MAX},
      {"-9223372036854775808", INT64_MIN},
      {"9223372036854775808", std::nullopt},
      {"7.0", std::nullopt},
      {R"("7")", std::nullopt},
      {"null", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    Json value = json(c.value);
    EXPECT_EQ(signed_index_value(&value), c.expected);
  }
}

}  // namespace
}  // namespace quorvel
