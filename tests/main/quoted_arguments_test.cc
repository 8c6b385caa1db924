// Whatever a command's argument holds, the command's error line quotes only a
// short start of it, on one line, as valid UTF-8.
#include <gtest/gtest.h>

#include <string>

#include "base/quoted_text.h"
#include "base/utf8.h"
#include "commands/invoke_command.h"

namespace quorvel {
namespace {

using testing::invoke_command_with;

struct Argument {
  const char* command;
  const char* key;
};

// Every command that takes an argument, under its key.
constexpr Argument kArguments[] = {
    {"analyze_run", "request"},
    {"analyze_compare", "request"},
    {"import_trace", "request"},
    {"save_imported_run", "request"},
    {"get_run_detail", "runId"},
    {"delete_run", "runId"},
    {"get_in_app_notifications", "payload"},
    {"ack_notification", "payload"},
    {"check_for_updates", "payload"},
    {"record_release_install", "payload"},
    {"install_update", "payload"},
    {"save_diagnosis_feedback", "payload"},
    {"list_diagnosis_feedback", "limit"},
    {"submit_diagnosis_feedback_remote", "payload"},
};

TEST(QuotedArgumentsTest, AHugeArgumentIsQuotedByItsStartOnly) {
  std::string huge = "first line\nsecond line ";
  huge.resize(6 << 20, 'x');
  // The text itself, and an array of it, which the record readers take for
  // their array form: a text field takes it whole, any other quotes it.
  const Json shapes[] = {Json(huge), Json::array({huge, huge, huge, huge})};
  for (const Argument& argument : kArguments) {
    for (const Json& shape : shapes) {
      SCOPED_TRACE(std::string(argument.command) + (shape.is_array() ? " (array)" : " (text)"));
      Reply reply = invoke_command_with(argument.command, CommandPayload(Json{{argument.key, shape}}));
      ASSERT_FALSE(reply);
      const std::string& error = reply.error();
      EXPECT_LE(error.size(), 2 * kMaxQuotedBytes) << error.substr(0, 200);
      EXPECT_EQ(error.find('\n'), std::string::npos) << error.substr(0, 200);
      EXPECT_FALSE(describe_invalid_utf8(error).has_value());
    }
  }
}

TEST(QuotedArgumentsTest, ALongTextIsDescribedByItsStart) {
  struct Case {
    std::string text;
    std::string described;
  };
  const std::string at_limit(kMaxQuotedBytes, 'a');
  const std::string wide = std::string(kMaxQuotedBytes - 1, 'b') + "\xC3\xA9\xC3\xA9";
  const Case cases[] = {
      {"x\ny", "string \"x\\ny\""},
      {at_limit, "string \"" + at_limit + "\""},
      {at_limit + "a", "string \"" + at_limit + "\xE2\x80\xA6\""},
      {wide, "string \"" + std::string(kMaxQuotedBytes - 1, 'b') + "\xE2\x80\xA6\""},
      // Escapes count as written: 50 control characters take 300 bytes.
      {std::string(51, '\x01'), "string \"" +
                                    [] {
                                      std::string escaped;
                                      for (int i = 0; i < 50; ++i) escaped += "\\u0001";
                                      return escaped;
                                    }() +
                                    "\xE2\x80\xA6\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.size());
    EXPECT_EQ(describe_json(Json(c.text)), c.described);
  }
}

}  // namespace
}  // namespace quorvel
