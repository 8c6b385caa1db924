// Finds, in one pass over a text, which phrases of a fixed set occur in it.
//
// The engine tests every step's search text against a few hundred keywords;
// scanning the text once for all of them keeps a diagnosis linear in the size
// of the run. A phrase occurs when it is a contiguous byte substring of the
// text, exactly as std::string_view::find would find it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace quorvel {

// Which phrases of a scanner were found in one text, by phrase id.
class PhraseHits {
 public:
  PhraseHits() = default;
  explicit PhraseHits(std::size_t phrase_count) : words_((phrase_count + 63) / 64, 0) {}

  [[nodiscard]] bool has(std::size_t id) const {
    return id / 64 < words_.size() && ((words_[id / 64] >> (id % 64)) & 1U) != 0;
  }
  void set(std::size_t id) { words_[id / 64] |= std::uint64_t{1} << (id % 64); }

 private:
  std::vector<std::uint64_t> words_;
};

class PhraseScanner {
 public:
  // Builds the scanner from `lists`; a phrase may appear in several lists and
  // gets one id. The scanner copies the phrases; it is immutable afterwards
  // and may be shared by any number of threads.
  explicit PhraseScanner(std::span<const std::span<const std::string_view>> lists);

  // The id of `phrase`, or nullopt when it is not one of the scanner's.
  [[nodiscard]] std::optional<std::size_t> id(std::string_view phrase) const;
  [[nodiscard]] std::size_t size() const { return phrases_.size(); }

  // The phrases that occur in `text`.
  [[nodiscard]] PhraseHits scan(std::string_view text) const;

 private:
  void add(std::string_view phrase);

  // A set of keys with, per key, the ids of the phrases filed under it.
  struct Buckets {
    explicit Buckets(std::size_t keys);
    void file(std::size_t key, std::size_t id);
    void seal();  // packs the filed ids; nothing can be filed afterwards
    [[nodiscard]] bool maybe(std::size_t key) const { return ((bits[key / 64] >> (key % 64)) & 1U) != 0; }

    std::vector<std::uint64_t> bits;            // whether a key has any phrase
    std::vector<std::vector<std::uint32_t>> filed;  // while building
    std::vector<std::uint32_t> start;           // key -> first index into ids; one extra at the end
    std::vector<std::uint32_t> ids;
  };

  void check(const Buckets& buckets, std::size_t key, std::string_view text, std::size_t at,
             PhraseHits& hits) const;

  std::vector<std::string> phrases_;  // by id
  std::unordered_map<std::string_view, std::size_t> ids_;
  // Phrases of four bytes or more, filed by a hash of their first four
  // bytes; the few shorter ones are sought one by one.
  Buckets long_;
  std::vector<std::size_t> short_;
};

}  // namespace quorvel
