// One comparison sentence from its template: each "{}" of `pattern` takes the
// next of `values`, in order (as fill_texts does for lists of templates).
#pragma once

#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

#include "diagnosis/text.h"

namespace quorvel {

[[nodiscard]] inline std::string fill_sentence(std::string_view pattern, std::initializer_list<std::string> values) {
  const std::string_view patterns[] = {pattern};
  return fill_texts(patterns, std::span<const std::string>(values.begin(), values.size())).front();
}

}  // namespace quorvel
