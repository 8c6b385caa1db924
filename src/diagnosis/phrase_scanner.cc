#include "diagnosis/phrase_scanner.h"

#include <cstring>

namespace quorvel {
namespace {

constexpr std::size_t kPairs = 256 * 256;

std::size_t pair_key(unsigned char first, unsigned char second) {
  return (static_cast<std::size_t>(first) << 8) | second;
}

}  // namespace

PhraseScanner::PhraseScanner(std::span<const std::span<const std::string_view>> lists)
    : single_(256), pair_bits_(kPairs / 64, 0), bucket_start_(kPairs + 1, 0) {
  for (std::span<const std::string_view> list : lists) {
    for (std::string_view phrase : list) add(phrase);
  }
  // The string views in ids_ point into phrases_, which no longer grows.
  ids_.clear();
  for (std::size_t i = 0; i < phrases_.size(); ++i) ids_.emplace(phrases_[i], i);

  std::vector<std::vector<std::uint32_t>> buckets(kPairs);
  for (std::size_t i = 0; i < phrases_.size(); ++i) {
    const std::string& p = phrases_[i];
    if (p.empty()) {
      empty_.push_back(i);
    } else if (p.size() == 1) {
      single_[static_cast<unsigned char>(p[0])].push_back(i);
    } else {
      std::size_t key = pair_key(static_cast<unsigned char>(p[0]), static_cast<unsigned char>(p[1]));
      buckets[key].push_back(static_cast<std::uint32_t>(i));
      pair_bits_[key / 64] |= std::uint64_t{1} << (key % 64);
    }
  }
  for (std::size_t key = 0; key < kPairs; ++key) {
    bucket_start_[key] = static_cast<std::uint32_t>(bucket_ids_.size());
    bucket_ids_.insert(bucket_ids_.end(), buckets[key].begin(), buckets[key].end());
  }
  bucket_start_[kPairs] = static_cast<std::uint32_t>(bucket_ids_.size());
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
  for (std::size_t id : empty_) hits.set(id);
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t id : single_[bytes[i]]) hits.set(id);
    if (i + 1 == n) break;
    std::size_t key = pair_key(bytes[i], bytes[i + 1]);
    if (((pair_bits_[key / 64] >> (key % 64)) & 1U) == 0) continue;
    for (std::uint32_t k = bucket_start_[key]; k < bucket_start_[key + 1]; ++k) {
      std::uint32_t id = bucket_ids_[k];
      if (hits.has(id)) continue;
      const std::string& p = phrases_[id];
      if (p.size() <= n - i && std::memcmp(bytes + i, p.data(), p.size()) == 0) hits.set(id);
    }
  }
  return hits;
}

}  // namespace quorvel
