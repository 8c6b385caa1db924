/*
 * Checks that status_text writes a numeric HTTP status followed by its standard reason phrase, and
 * that codes missing from its table, such as 299 or 999, get a fixed unknown marker instead.
 */
#include "backend/http_status.h"

#include <gtest/gtest.h>

namespace quorvel {
namespace {

TEST(HttpStatusTest, WritesTheCodeAndItsStandardReasonPhrase) {
  struct Case {
    long code;
    const char* text;
  };
  const Case cases[] = {
      {200, "200 OK"},
      {404, "404 Not Found"},
      {418, "418 I'm a teapot"},
      {429, "429 Too Many Requests"},
      {503, "503 Service Unavailable"},
      {299, "299 <unknown status code>"},
      {999, "999 <unknown status code>"},
  };
  for (const Case& c : cases) EXPECT_EQ(status_text(c.code), c.text);
}

}  // namespace
}  // namespace quorvel
