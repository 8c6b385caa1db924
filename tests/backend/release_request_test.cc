/*
 * Tests the update-check request in two steps: validating its version, platform and channel, and
 * reading it from parsed JSON. The JSON may be an object or a three-element array, and each fault
 * must produce an exact error text.
 */
#include "backend/release_request.h"

#include <gtest/gtest.h>

namespace quorvel {
namespace {

TEST(ReleaseRequestTest, ChecksSizesFirstThenPlatformThenChannel) {
  // 32 bytes is the largest accepted size, and 33 is one over it.
  const std::string s32(32, 'v');
  const std::string s33(33, 'v');
  struct Case {
    CheckForUpdatesRequest request;
    const char* message;  // nullptr: valid
  };
  // Every size limit is checked before any value, so an oversized version wins over a bad platform
  // and channel. Platform and channel match with ASCII case folded but no surrounding blanks
  // allowed. The version is checked for size only, so an empty one passes.
  const Case cases[] = {
      {{"0.2.1", "windows", "stable"}, nullptr},
      {{"", "linux", "beta"}, nullptr},
      {{s32, "macos", "stable"}, nullptr},
      {{"0.2.1", "Windows", "BETA"}, nullptr},
      {{"0.2.1", "LINUX", "Stable"}, nullptr},
      {{s33, "nope", "nope"}, "App version exceeds the allowed size limit"},
      {{"0.2.1", std::string(40, 'p'), "stable"}, "Platform exceeds the allowed size limit"},
      {{"0.2.1", "nope", s33}, "Channel exceeds the allowed size limit"},
      {{"0.2.1", "", "stable"}, "Platform must be one of windows, macos, or linux"},
      {{"0.2.1", " linux", "stable"}, "Platform must be one of windows, macos, or linux"},
      {{"0.2.1", "linux ", "stable"}, "Platform must be one of windows, macos, or linux"},
      {{"0.2.1", "win", "stable"}, "Platform must be one of windows, macos, or linux"},
      // Only ASCII letters are folded: a dotted capital I is not an I.
      {{"0.2.1", "L\xC4\xB0NUX", "stable"}, "Platform must be one of windows, macos, or linux"},
      {{"0.2.1", "nope", "nope"}, "Platform must be one of windows, macos, or linux"},
      {{"0.2.1", "macos", "nightly"}, "Channel must be either stable or beta"},
      {{"0.2.1", "macos", ""}, "Channel must be either stable or beta"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.request.platform + "/" + c.request.channel);
    auto result = validate_release_request(c.request);
    if (c.message == nullptr) {
      // gtest builds the streamed message only when the check fails, so error() is read only on an
      // error result.
      EXPECT_TRUE(result) << result.error();
    } else {
      ASSERT_FALSE(result);
      EXPECT_EQ(result.error(), c.message);
    }
  }
}

TEST(ReleaseRequestTest, ReadsObjectsAndArraysWithTheReaderMessages) {
  struct Case {
    const char* json;
    const char* error;  // nullptr: reads as 1.0 / Linux / beta
  };
  // Objects ignore unknown members such as extra and report the first missing field in declaration
  // order, version before platform. Arrays must hold exactly three strings: a short array names
  // the expected struct, a long one says fewer elements were expected.
  const Case cases[] = {
      {R"({"version":"1.0","platform":"Linux","channel":"beta","extra":1})", nullptr},
      {R"(["1.0","Linux","beta"])", nullptr},
      {R"({})", "missing field `version`"},
      {R"({"channel":"beta","version":"1.0"})", "missing field `platform`"},
      {R"({"version":"1.0","platform":"Linux","channel":null})", "invalid type: null, expected a string"},
      {R"({"version":1,"platform":"Linux","channel":"beta"})", "invalid type: integer `1`, expected a string"},
      {R"(["1.0","Linux"])", "invalid length 2, expected struct CheckForUpdatesRequest with 3 elements"},
      {R"(["1.0","Linux","beta","x"])", "invalid length 4, expected fewer elements in array"},
      {R"("1.0")", "invalid type: string \"1.0\", expected struct CheckForUpdatesRequest"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    // value() requires each text to be valid JSON, so every failure here comes from the request
    // reader, not from the parser.
    auto request = read_check_for_updates_request(parse_json(c.json).value());
    if (c.error == nullptr) {
      ASSERT_TRUE(request) << request.error();
      EXPECT_EQ(request->version, "1.0");
      EXPECT_EQ(request->platform, "Linux");
      EXPECT_EQ(request->channel, "beta");
    } else {
      ASSERT_FALSE(request);
      EXPECT_EQ(request.error(), c.error);
    }
  }
}

}  // namespace
}  // namespace quorvel
