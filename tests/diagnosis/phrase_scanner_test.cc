#include "diagnosis/phrase_scanner.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "diagnosis/step_facts.h"

namespace quorvel {
namespace {

constexpr std::string_view kFirst[] = {"ab", "abc", "%", "b", "cab", "aaa", "ca"};
constexpr std::string_view kSecond[] = {"abc", "c a", "", "bb ", "caa"};
constexpr std::span<const std::string_view> kLists[] = {kFirst, kSecond};

// The scanner must agree with std::string_view::find on every phrase.
void expect_same_as_find(const PhraseScanner& scanner, std::string_view text) {
  PhraseHits hits = scanner.scan(text);
  for (auto list : kLists) {
    for (std::string_view phrase : list) {
      auto id = scanner.id(phrase);
      ASSERT_TRUE(id);
      EXPECT_EQ(hits.has(*id), text.find(phrase) != std::string_view::npos)
          << "phrase \"" << phrase << "\" in \"" << text << "\"";
    }
  }
}

TEST(PhraseScannerTest, FindsWhatFindFinds) {
  PhraseScanner scanner(kLists);
  EXPECT_EQ(scanner.size(), 11U);  // "abc" is listed twice
  EXPECT_FALSE(scanner.id("zz"));
  for (std::string_view text : {"", "a", "ab", "xabcx", "100%", "aa", "aaa", "c ab", "bb", "ca"}) {
    expect_same_as_find(scanner, text);
  }
  std::mt19937 random(7);
  const std::string alphabet = "abc %";
  for (int round = 0; round < 2000; ++round) {
    std::string text(random() % 12, ' ');
    for (char& c : text) c = alphabet[random() % alphabet.size()];
    expect_same_as_find(scanner, text);
  }
}

// The engine's own keywords are mostly four bytes or longer and go through the
// scanner's hashed path, which the small lists above never reach.
TEST(PhraseScannerTest, EngineKeywordsAgreeWithFind) {
  const PhraseScanner& scanner = search_phrase_scanner();
  std::vector<std::string_view> all;
  for (auto list : phrases::kSearchPhraseLists) all.insert(all.end(), list.begin(), list.end());
  std::mt19937 random(11);
  for (int round = 0; round < 3000; ++round) {
    // Whole keywords, pieces of keywords and blanks, run together.
    std::string text;
    for (int part = static_cast<int>(random() % 6); part > 0; --part) {
      std::string_view phrase = all[random() % all.size()];
      const std::size_t from = random() % (phrase.size() + 1);
      text += random() % 2 == 0 ? phrase : phrase.substr(from, random() % (phrase.size() - from + 1));
      if (random() % 3 == 0) text += ' ';
    }
    PhraseHits hits = scanner.scan(text);
    for (std::string_view phrase : all) {
      ASSERT_EQ(hits.has(*scanner.id(phrase)), text.find(phrase) != std::string::npos)
          << "phrase \"" << phrase << "\" in \"" << text << "\"";
    }
  }
}

}  // namespace
}  // namespace quorvel
