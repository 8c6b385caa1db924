// The build step that turns the built page folder into the program's asset
// table: keys, script hashes for the content security policy, and the
// generated C++ source that holds the compressed files as constant data.
#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel {

// "'sha256-<padded base64 of SHA-256(bytes)>'", the policy's hash source.
[[nodiscard]] std::string script_hash_source(std::string_view bytes);

// Hash sources of the inline scripts of an HTML document: the text of every
// <script> element without a src attribute, in document order.
[[nodiscard]] std::vector<std::string> inline_script_hashes(std::string_view html);

struct PackedFile {
  std::string key;     // "/assets/index-1a2b.js"
  std::string brotli;  // compressed bytes
};

struct PackedPage {
  std::vector<PackedFile> files;                                                     // by key
  std::vector<std::string> global_script_hashes;                                     // one per .js file, by key
  std::vector<std::pair<std::string, std::vector<std::string>>> page_script_hashes;  // per .html file
};

// Packs every file below `dist`. Fails when the folder cannot be read or
// holds no /index.html.
[[nodiscard]] std::expected<PackedPage, std::string> pack_page_folder(const std::filesystem::path& dist);

// C++ source defining embedded_page_assets() over `page`.
[[nodiscard]] std::string page_assets_source(const PackedPage& page);

}  // namespace quorvel
