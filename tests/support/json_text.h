// The JSON value of a test's own text. A text that does not parse fails the
// test that gave it and stands as null.
#pragma once

#include <gtest/gtest.h>

#include <string_view>

#include "base/json.h"

namespace quorvel::testing {

inline Json json(std::string_view text) {
  auto value = parse_json(text);
  EXPECT_TRUE(value) << value.error();
  return value ? *value : Json();
}

}  // namespace quorvel::testing
