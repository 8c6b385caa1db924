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
  [[nodiscard]] bool maybe_long(std::size_t key) const { return ((long_bits_[key / 64] >> (key % 64)) & 1U) != 0; }

  std::vector<std::string> phrases_;  // by id
  std::unordered_map<std::string_view, std::size_t> ids_;
  // Phrases of four bytes or more, filed by a hash of their first four bytes:
  // a bit per hash says whether any is filed there; the ids of hash h are
  // long_ids_[long_start_[h]] up to long_ids_[long_start_[h + 1]].
  std::vector<std::uint64_t> long_bits_;
  std::vector<std::uint32_t> long_start_;
  std::vector<std::uint32_t> long_ids_;
  // The few shorter phrases, sought one by one.
  std::vector<std::size_t> short_;
};

}  // namespace quorvel
