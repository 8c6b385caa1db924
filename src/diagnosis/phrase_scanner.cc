#include "diagnosis/phrase_scanner.h"

#include <cstring>

namespace quorvel {
namespace {

constexpr std::size_t kLongKeys = std::size_t{1} << 16;

std::size_t long_key(const char* bytes) {
  std::uint32_t word = 0;
  std::memcpy(&word, bytes, sizeof word);
  return (word * 2654435761U) >> 16;
}

}  // namespace

PhraseScanner::Buckets::Buckets(std::size_t keys) : bits((keys + 63) / 64, 0), filed(keys) {}

void PhraseScanner::Buckets::file(std::size_t key, std::size_t id) {
  filed[key].push_back(static_cast<std::uint32_t>(id));
  bits[key / 64] |= std::uint64_t{1} << (key % 64);
}

void PhraseScanner::Buckets::seal() {
  start.assign(filed.size() + 1, 0);
  for (std::size_t key = 0; key < filed.size(); ++key) {
    start[key] = static_cast<std::uint32_t>(ids.size());
    ids.insert(ids.end(), filed[key].begin(), filed[key].end());
  }
  start[filed.size()] = static_cast<std::uint32_t>(ids.size());
  filed.clear();
  filed.shrink_to_fit();
}

PhraseScanner::PhraseScanner(std::span<const std::span<const std::string_view>> lists)
    : long_(kLongKeys) {
  for (std::span<const std::string_view> list : lists) {
    for (std::string_view phrase : list) add(phrase);
  }
  // The string views in ids_ point into phrases_, which no longer grows.
  for (std::size_t i = 0; i < phrases_.size(); ++i) ids_.emplace(phrases_[i], i);

  for (std::size_t i = 0; i < phrases_.size(); ++i) {
    const std::string& p = phrases_[i];
    if (p.size() < 4) {
      short_.push_back(i);
    } else {
      long_.file(long_key(p.data()), i);
    }
  }
  long_.seal();
}

void PhraseScanner::add(std::string_view phrase) {
  for (const std::string& known : phrases_) {
    if (known == phrase) return;
  }
  phrases_.emplace_back(phrase);
}

std::optional<std::size_t> PhraseScanner::id(std::string_view phrase) const {
  auto it = ids_.find(phrase);
  if (it == ids_.end()) return std::nullopt;
  return it->second;
}

void PhraseScanner::check(const Buckets& buckets, std::size_t key, std::string_view text, std::size_t at,
                          PhraseHits& hits) const {
  for (std::uint32_t k = buckets.start[key]; k < buckets.start[key + 1]; ++k) {
    const std::uint32_t id = buckets.ids[k];
    if (hits.has(id)) continue;
    const std::string& p = phrases_[id];
    if (p.size() <= text.size() - at && std::memcmp(text.data() + at, p.data(), p.size()) == 0) hits.set(id);
  }
}

PhraseHits PhraseScanner::scan(std::string_view text) const {
  PhraseHits hits(phrases_.size());
  for (std::size_t id : short_) {
    if (text.find(phrases_[id]) != std::string_view::npos) hits.set(id);
  }
  const char* bytes = text.data();
  const std::size_t n = text.size();
  const std::size_t long_end = n >= 4 ? n - 3 : 0;  // positions where four bytes remain
  for (std::size_t i = 0; i < long_end; ++i) {
    const std::size_t key = long_key(bytes + i);
    if (long_.maybe(key)) check(long_, key, text, i, hits);
  }
  return hits;
}

}  // namespace quorvel
