// The application updater: finds an installable update in the manifest at
// its endpoint, and downloads, verifies and starts it.
//
// Use it as a builder, then an updater:
//
//   UpdaterBuilder builder(config);             // key and version of this build
//   builder.set_endpoints({manifest_url});      // https URLs only
//   auto updater = builder.build();             // checks the key
//   auto update = updater->check();             // nullopt: nothing to install
//   updater->download_and_install(**update);    // on success the installer runs
//
// An update is installable when the manifest's version is newer than the
// running one (release_version.h) and the manifest has a package for the
// running platform. Installing it: the package signature (package_signature.h)
// must be made by the configured key, over this version and platform; the
// package is then downloaded into a private folder, must have exactly the
// signed size and SHA-256, and is started (platform/update_package.h). The
// folder is removed when the installation fails or has started the package.
//
// Only one installation runs at a time in the process; a second one fails at
// once.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "updates/https_get.h"
#include "updates/signing_key.h"
#include "updates/update_manifest.h"

namespace quorvel {

// A manifest bigger than this is refused.
inline constexpr std::uint64_t kMaxManifestBytes = std::uint64_t{1} << 20;
// A package whose signature gives a bigger size is refused before download.
inline constexpr std::uint64_t kMaxPackageBytes = std::uint64_t{2} << 30;

// What an updater is built from.
struct UpdaterConfig {
  std::vector<std::string> endpoints;  // the shell configuration's, usually empty
  std::string pubkey;                  // public key text (signing_key.h)
  std::string current_version;         // the running program's version, "major.minor.patch"
  std::string platform;                // the manifest's key for this system, "linux"
};

// Where an updater's requests and files go. The desktop program uses the
// defaults; tests point them at their own server and folders.
struct UpdaterTransport {
  std::string trusted_ca_pem;         // see HttpsClientSettings
  std::filesystem::path work_parent;  // empty: platform::temp_folder()
};

struct AvailableUpdate {
  std::string version;
  std::optional<std::string> notes;
  std::optional<std::string> published_at;
  ManifestPackage package;
};

class Updater {
 public:
  // Fetches the manifest from each endpoint in turn until one answers. The
  // update when one is installable, nullopt when none is (also for a reply of
  // 204 No Content); otherwise the description of the last endpoint's
  // failure, such as "the update manifest request failed with status: 500
  // Internal Server Error" or "the update manifest is not valid: {}".
  [[nodiscard]] std::expected<std::optional<AvailableUpdate>, std::string> check() const;

  // Verifies, downloads and starts `update`. Failure descriptions include
  // "Download request failed with status: 404 Not Found", the signature's
  // messages (package_signature.h), "the package is signed as version {} but
  // the update is version {}", "the package is signed for platform {} but
  // this program runs on {}", "the downloaded package does not match its
  // signature" and "another update is already being installed".
  [[nodiscard]] std::expected<void, std::string> download_and_install(const AvailableUpdate& update) const;

 private:
  friend class UpdaterBuilder;
  Updater() = default;

  std::vector<std::string> endpoints_;
  UpdatePublicKey key_;
  std::string current_version_;
  std::string platform_;
  UpdaterTransport transport_;
};

class UpdaterBuilder {
 public:
  explicit UpdaterBuilder(UpdaterConfig config) : config_(std::move(config)) {}

  // Replaces the endpoint list. Refuses, changing nothing, a list holding a
  // text that is not an absolute URL or whose scheme is not https:
  // "the update endpoint `{}` does not use https".
  [[nodiscard]] std::expected<void, std::string> set_endpoints(std::vector<std::string> endpoints);

  void set_transport(UpdaterTransport transport) { transport_ = std::move(transport); }

  // Fails when no endpoint is set ("no update endpoint is configured"), no
  // key is ("no update public key is configured"), the public key cannot be
  // read ("invalid update public key: {}") or the running version is not a
  // release version.
  [[nodiscard]] std::expected<Updater, std::string> build() const;

 private:
  UpdaterConfig config_;
  UpdaterTransport transport_;
};

}  // namespace quorvel
