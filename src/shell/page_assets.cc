/*
 * Reads the embedded asset table: lookups are linear scans by key, stored brotli streams are
 * inflated on demand in one streaming loop, and content types come from a fixed suffix table;
 * compress_asset_bytes produces the streams the decoder reads.
 */
#include "shell/page_assets.h"

#include <brotli/decode.h>
#include <brotli/encode.h>

#include <algorithm>
#include <memory>

namespace quorvel {
namespace {

struct ExtensionType {
  std::string_view extension;
  std::string_view content_type;
};
// Checked in order and by suffix, so "/a.min.js" gets the .js type; a key ending in none of these
// falls through to the generic type.
constexpr ExtensionType kContentTypes[] = {
    {".html", "text/html; charset=utf-8"},
    {".js", "text/javascript; charset=utf-8"},
    {".css", "text/css; charset=utf-8"},
    {".png", "image/png"},
    {".svg", "image/svg+xml"},
    {".ico", "image/x-icon"},
    {".json", "application/json"},
    {".woff2", "font/woff2"},
};

// Lets unique_ptr release the decoder on every return path of decompress_asset.
struct DecoderFree {
  void operator()(BrotliDecoderState* state) const { BrotliDecoderDestroyInstance(state); }
};

}  // namespace

const PageAsset* find_page_asset(const PageAssets& assets, std::string_view key) {
  auto it = std::ranges::find(assets.files, key, &PageAsset::key);
  return it == assets.files.end() ? nullptr : &*it;
}

std::span<const std::string_view> page_script_hashes(const PageAssets& assets, std::string_view key) {
  auto it = std::ranges::find(assets.page_script_hashes, key, &PageScriptHashes::page);
  if (it == assets.page_script_hashes.end()) return {};
  return it->hashes;
}

std::expected<std::string, std::string> decompress_asset(const PageAsset& asset) {
  std::unique_ptr<BrotliDecoderState, DecoderFree> state(BrotliDecoderCreateInstance(nullptr, nullptr, nullptr));
  if (!state) return std::unexpected("Failed to decompress asset " + std::string(asset.key));
  std::string out;
  const std::uint8_t* next_in = asset.brotli.data();
  std::size_t available_in = asset.brotli.size();
  std::uint8_t buffer[64 * 1024];
  for (;;) {
    std::uint8_t* next_out = buffer;
    std::size_t available_out = sizeof buffer;
    BrotliDecoderResult result =
        BrotliDecoderDecompressStream(state.get(), &available_in, &next_in, &available_out, &next_out, nullptr);
    // Appends what this pass produced, the used part of the window, before the result is examined.
    out.append(reinterpret_cast<const char*>(buffer), sizeof buffer - available_out);
    // Success counts only when every stored byte was consumed.
    if (result == BROTLI_DECODER_RESULT_SUCCESS && available_in == 0) return out;
    if (result == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) continue;
    // An error, trailing bytes, or a stream cut short.
    return std::unexpected("Failed to decompress asset " + std::string(asset.key));
  }
}

std::string_view asset_content_type(std::string_view key) {
  for (const ExtensionType& row : kContentTypes) {
    if (key.ends_with(row.extension)) return row.content_type;
  }
  return "application/octet-stream";
}

std::expected<std::string, std::string> compress_asset_bytes(std::string_view bytes) {
  std::string out(BrotliEncoderMaxCompressedSize(bytes.size()), '\0');
  // A zero bound for non-empty input means the size could not be bounded, so the encoder is not
  // called.
  if (out.empty() && !bytes.empty()) return std::unexpected(std::string("file too large to compress"));
  std::size_t size = out.size();
  // The maximum window keeps large images small; decoding needs no more memory
  // than the file itself.
  if (!BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_MAX_WINDOW_BITS, BROTLI_MODE_GENERIC, bytes.size(),
                             reinterpret_cast<const std::uint8_t*>(bytes.data()), &size,
                             reinterpret_cast<std::uint8_t*>(out.data()))) {
    return std::unexpected(std::string("brotli compression failed"));
  }
  // Shrinks the buffer from the worst-case bound to the bytes actually written.
  out.resize(size);
  return out;
}

}  // namespace quorvel
