/*
 * Builds each step's StepFacts and answers keyword queries against it. A single scanner over every
 * registered phrase list is created on first use and shared by all steps. step_facts lower-cases
 * the type and status and records which phrases occur in the step's search text. says looks up a
 * phrase's registered id and stops the program on an unregistered phrase, so every phrase a rule
 * asks about must appear in the registered lists.
 */
#include "diagnosis/step_facts.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "diagnosis/step_helpers.h"
#include "diagnosis/text.h"

namespace quorvel {

const PhraseScanner& search_phrase_scanner() {
  // A function-local static, built once on first call and reused by every step_facts and says call
  // afterwards.
  static const PhraseScanner scanner(phrases::kSearchPhraseLists);
  return scanner;
}

StepFacts step_facts(const NativeStep& step) {
  return StepFacts{trimmed_lower(step.step_type), trimmed_lower(step.status),
                   search_phrase_scanner().scan(step_search_text(step))};
}

bool StepFacts::says(std::string_view phrase) const {
  auto id = search_phrase_scanner().id(phrase);
  if (!id) {
    std::fprintf(stderr, "diagnosis: keyword \"%.*s\" is not registered\n", static_cast<int>(phrase.size()),
                 phrase.data());
    std::abort();
  }
  return search.has(*id);
}

bool StepFacts::says_any(phrases::List list) const {
  return std::any_of(list.begin(), list.end(), [&](std::string_view p) { return says(p); });
}

bool StepFacts::says_all(phrases::List list) const {
  return std::all_of(list.begin(), list.end(), [&](std::string_view p) { return says(p); });
}

// A substring test on the type text, so "retriev" matches "retrieval" and "retriever".
bool StepFacts::type_has_any(phrases::List keywords) const { return contains_any(type_text, keywords); }

}  // namespace quorvel
