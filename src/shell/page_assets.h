// The page's files, compiled into the program at build time and served from
// memory. Keys are absolute paths ("/index.html"); the stored bytes are raw
// brotli streams. Nothing of the page is ever read from disk: a path that is
// not a key is simply not found.
#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>

namespace quorvel {

struct PageAsset {
  std::string_view key;                  // "/assets/index-1a2b3c.js"
  std::span<const std::uint8_t> brotli;  // compressed file bytes
};

// Hash sources ("'sha256-<base64>'") of one page's inline scripts.
struct PageScriptHashes {
  std::string_view page;
  std::span<const std::string_view> hashes;
};

// The asset set: files, the hash sources that apply to every page (one per
// script file) and those of each page's inline scripts. All views point into
// the program's constant data.
struct PageAssets {
  std::span<const PageAsset> files;
  std::span<const std::string_view> global_script_hashes;
  std::span<const PageScriptHashes> page_script_hashes;
};

// The set packed from the built page; defined by the generated asset table,
// which only the programs that show the page link.
[[nodiscard]] PageAssets embedded_page_assets();

// The entry stored under `key`, or nullptr.
[[nodiscard]] const PageAsset* find_page_asset(const PageAssets& assets, std::string_view key);

// The inline-script hash sources of the page `key` (empty when it has none).
[[nodiscard]] std::span<const std::string_view> page_script_hashes(const PageAssets& assets, std::string_view key);

// The file's bytes, or "Failed to decompress asset {key}" when the stored
// stream is damaged.
[[nodiscard]] std::expected<std::string, std::string> decompress_asset(const PageAsset& asset);

// The content type named by the key's extension; "application/octet-stream"
// for an extension the page does not use.
[[nodiscard]] std::string_view asset_content_type(std::string_view key);

// Raw brotli stream of `bytes` at the highest quality, or why it could not be
// made; used by the packing step and by tests.
[[nodiscard]] std::expected<std::string, std::string> compress_asset_bytes(std::string_view bytes);

}  // namespace quorvel
