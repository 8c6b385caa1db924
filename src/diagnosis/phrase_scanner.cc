/*
 * Builds an index over deduplicated phrases once, then reports in a single pass which of them
 * occur in a text. Phrases of four bytes or more are bucketed by a 16-bit hash of their first four
 * bytes, with a bitmap of nonempty buckets and a flat offset table. scan hashes each four-byte
 * window of the text, skips empty buckets and confirms each candidate by a full byte comparison.
 * Shorter phrases cannot be hashed this way, so they are searched for one by one.
 */
#include "diagnosis/phrase_scanner.h"

#include <cstring>

namespace quorvel {
namespace {

constexpr std::size_t kLongKeys = std::size_t{1} << 16;

std::size_t long_key(const char* bytes) {
  std::uint32_t word = 0;
  std::memcpy(&word, bytes, sizeof word);
  // The 32-bit product wraps, and shifting it right by 16 keeps its top 16 bits. Every key is
  // therefore below kLongKeys.
  return (word * 2654435761U) >> 16;
}

}  // namespace

PhraseScanner::PhraseScanner(std::span<const std::span<const std::string_view>> lists)
    : long_bits_(kLongKeys / 64, 0), long_start_(kLongKeys + 1, 0) {
  for (std::span<const std::string_view> list : lists) {
    for (std::string_view phrase : list) add(phrase);
  }
  // The string views in ids_ point into phrases_, which no longer grows.
  for (std::size_t i = 0; i < phrases_.size(); ++i) ids_.emplace(phrases_[i], i);

  std::vector<std::vector<std::uint32_t>> filed(kLongKeys);
  for (std::size_t i = 0; i < phrases_.size(); ++i) {
    // long_key reads four bytes, so any shorter phrase, including an empty one, goes to short_
    // instead.
    if (phrases_[i].size() < 4) {
      short_.push_back(i);
      continue;
    }
    const std::size_t key = long_key(phrases_[i].data());
    filed[key].push_back(static_cast<std::uint32_t>(i));
    long_bits_[key / 64] |= std::uint64_t{1} << (key % 64);
  }
  // Flattens the per-hash vectors so that long_start_[key] is where bucket key begins in
  // long_ids_. For example, buckets 5 = {2, 7} and 9 = {3} give long_start_[5] = 0, long_start_[6]
  // through long_start_[9] = 2, and long_start_[10] = 3.
  for (std::size_t key = 0; key < kLongKeys; ++key) {
    long_start_[key] = static_cast<std::uint32_t>(long_ids_.size());
    long_ids_.insert(long_ids_.end(), filed[key].begin(), filed[key].end());
  }
  long_start_[kLongKeys] = static_cast<std::uint32_t>(long_ids_.size());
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

PhraseHits PhraseScanner::scan(std::string_view text) const {
  PhraseHits hits(phrases_.size());
  for (std::size_t id : short_) {
    if (text.find(phrases_[id]) != std::string_view::npos) hits.set(id);
  }
  const char* bytes = text.data();
  const std::size_t n = text.size();
  // A text shorter than four bytes skips this loop, so only short phrases can hit it.
  for (std::size_t i = 0; i + 4 <= n; ++i) {
    const std::size_t key = long_key(bytes + i);
    if (!maybe_long(key)) continue;
    for (std::uint32_t k = long_start_[key]; k < long_start_[key + 1]; ++k) {
      const std::uint32_t id = long_ids_[k];
      if (hits.has(id)) continue;
      const std::string& p = phrases_[id];
      // Phrases with different first four bytes can share a hash, so the whole phrase is compared.
      // Because i + 4 <= n, n - i is at least 4 and cannot wrap.
      if (p.size() <= n - i && std::memcmp(bytes + i, p.data(), p.size()) == 0) hits.set(id);
    }
  }
  return hits;
}

}  // namespace quorvel
