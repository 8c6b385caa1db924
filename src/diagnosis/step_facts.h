// The per-diagnosis step cache: what the rules read of one step, computed
// once per step and diagnosis instead of once per rule. Building it writes the
// step's search text once and records which engine keywords occur in it; the
// text itself is not kept.
#pragma once

#include <string>
#include <string_view>

#include "diagnosis/phrase_scanner.h"
#include "diagnosis/phrases.h"
#include "records/run.h"

namespace quorvel {

struct StepFacts {
  std::string type_text;    // step_type trimmed and lower-cased; "" when absent
  std::string status_text;  // status trimmed and lower-cased; "" when absent
  PhraseHits search;        // the engine keywords found in step_search_text

  // Whether the step's search text contains `phrase`, which must be one of
  // the lists registered in phrases::kSearchPhraseLists (anything else is a
  // programming error and stops the program).
  [[nodiscard]] bool says(std::string_view phrase) const;
  [[nodiscard]] bool says_any(phrases::List list) const;
  [[nodiscard]] bool says_all(phrases::List list) const;
  [[nodiscard]] bool type_has_any(phrases::List keywords) const;
};

[[nodiscard]] StepFacts step_facts(const NativeStep& step);

// The scanner over every registered search keyword; built on first use.
[[nodiscard]] const PhraseScanner& search_phrase_scanner();

}  // namespace quorvel
