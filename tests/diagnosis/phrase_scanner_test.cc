#include "diagnosis/phrase_scanner.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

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

}  // namespace
}  // namespace quorvel
