// The update manifest: what the backend's update-manifest function answers
// for a release triple. One JSON object:
//
//   {
//     "version": "0.3.0",                       release version, required
//     "notes": "Faster imports",                text or null
//     "publishedAt": "2026-05-01T12:00:00Z",    text or null
//     "packages": {                             required; platform -> package
//       "linux": {"url": "https://...", "signature": "<package signature>"}
//     }
//   }
//
// `signature` is the text of package_signature.h. Keys the reader does not
// know are skipped; a key given twice is an error. A manifest offers an
// installable update when its version is newer than the running one and it
// has a package for the running platform; the function may also answer
// 204 No Content when it has nothing to offer.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quorvel {

struct ManifestPackage {
  std::string url;
  std::string signature;
};

struct UpdateManifest {
  std::string version;
  std::optional<std::string> notes;
  std::optional<std::string> published_at;
  std::vector<std::pair<std::string, ManifestPackage>> packages;  // by platform, in byte order
};

// Reads a manifest from its JSON text; the message is the JSON reader's or
// the record reader's.
[[nodiscard]] std::expected<UpdateManifest, std::string> read_update_manifest(std::string_view text);

// The manifest as JSON text with a two-space indent, for publishers.
[[nodiscard]] std::string write_update_manifest(const UpdateManifest& manifest);

// The package for `platform`, or nullptr.
[[nodiscard]] const ManifestPackage* package_for(const UpdateManifest& manifest, std::string_view platform);

}  // namespace quorvel
