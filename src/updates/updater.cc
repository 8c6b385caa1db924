/*
 * Checks update endpoints for a newer release, then downloads, verifies and starts its package.
 * UpdaterBuilder validates endpoints, key and running version before build hands them to an
 * Updater. check asks each endpoint for a manifest in turn, and download_and_install takes the
 * AvailableUpdate that check returns. Installation verifies the signature and its statement before
 * downloading, writes the download to a sealed file, hashes it back from disk and only then
 * launches it. A process-wide atomic flag lets only one installation run at a time.
 */
#include "updates/updater.h"

#include <openssl/evp.h>

#include <atomic>
#include <memory>

#include "backend/http_status.h"
#include "base/quoted_text.h"
#include "platform/update_package.h"
#include "updates/endpoint_url.h"
#include "updates/package_signature.h"
#include "updates/release_version.h"

namespace quorvel {
namespace {

constexpr std::string_view kManifestAccept = "application/json";
constexpr std::string_view kPackageAccept = "application/octet-stream";
constexpr std::chrono::seconds kManifestLimit{60};

// Held by the one installation that is running.
std::atomic<bool> installing{false};

class InstallSlot {
 public:
  // exchange returns the previous value, so only a caller that finds the flag false holds the
  // slot. A concurrent second installation sees true and leaves the flag alone. Only the holder
  // clears the flag, and copying is deleted so it is cleared once.
  InstallSlot() : held_(!installing.exchange(true)) {}
  ~InstallSlot() {
    if (held_) installing.store(false);
  }
  InstallSlot(const InstallSlot&) = delete;
  InstallSlot& operator=(const InstallSlot&) = delete;
  bool held() const { return held_; }

 private:
  bool held_;
};

struct MdCtxFree {
  void operator()(EVP_MD_CTX* ctx) const { EVP_MD_CTX_free(ctx); }
};

// The SHA-256 of a stream of chunks, as lower-case hexadecimal digits.
class Sha256Stream {
 public:
  // ok_ starts false if the context cannot be made or initialised, and once false it stays false,
  // so later updates do nothing and hex reports the failure.
  Sha256Stream() : ctx_(EVP_MD_CTX_new()) { ok_ = ctx_ && EVP_DigestInit_ex(ctx_.get(), EVP_sha256(), nullptr) == 1; }
  void update(std::string_view chunk) { ok_ = ok_ && EVP_DigestUpdate(ctx_.get(), chunk.data(), chunk.size()) == 1; }
  std::expected<std::string, std::string> hex() {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (!ok_ || EVP_DigestFinal_ex(ctx_.get(), digest, &length) != 1) {
      return std::unexpected(std::string("the package digest could not be computed"));
    }
    // Two lower-case digits per byte, so SHA-256's 32 bytes give 64 characters; the signed digest
    // must use the same case to compare equal.
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    for (unsigned int i = 0; i < length; ++i) {
      out.push_back(kHex[digest[i] >> 4]);
      out.push_back(kHex[digest[i] & 0x0F]);
    }
    return out;
  }

 private:
  std::unique_ptr<EVP_MD_CTX, MdCtxFree> ctx_;
  bool ok_ = false;
};

HttpsClientSettings client_settings(const std::string& current_version, const UpdaterTransport& transport) {
  return {"quorvel-updater/" + current_version, transport.trusted_ca_pem};
}

std::expected<std::optional<AvailableUpdate>, std::string> check_endpoint(const std::string& endpoint,
                                                                          const ReleaseVersion& current,
                                                                          const std::string& platform,
                                                                          const HttpsClientSettings& settings) {
  std::string body;
  // The whole body is collected in memory, up to kMaxManifestBytes, with a 60-second limit passed
  // to https_get.
  HttpsGet request{endpoint, kManifestAccept, kMaxManifestBytes,
                   [&body](std::string_view chunk) -> std::expected<void, std::string> {
                     body.append(chunk);
                     return {};
                   },
                   kManifestLimit};
  auto status = https_get(request, settings);
  if (!status) return std::unexpected(status.error());
  // 204 No Content means nothing is offered; it is a successful answer, not an error.
  if (*status == 204) return std::nullopt;
  if (*status < 200 || *status > 299) {
    return std::unexpected("the update manifest request failed with status: " + status_text(*status));
  }
  auto manifest = read_update_manifest(body);
  if (!manifest) return std::unexpected("the update manifest is not valid: " + manifest.error());
  auto offered = parse_release_version(manifest->version);
  if (!offered) return std::unexpected("the update manifest is not valid: " + offered.error());
  // Equal or older versions offer nothing. When running 0.3.0, a manifest for 0.3.0 or for
  // 0.3.0-beta.1 gives no update, since a pre-release sorts before its plain release.
  if (compare_versions(*offered, current) <= 0) return std::nullopt;
  const ManifestPackage* package = package_for(*manifest, platform);
  // A newer release without a package for this platform is also no update rather than an error.
  if (package == nullptr) return std::nullopt;
  return AvailableUpdate{manifest->version, manifest->notes, manifest->published_at, *package};
}

}  // namespace

// Every endpoint is checked before any is stored, so a rejected list leaves the previous endpoints
// in place.
std::expected<void, std::string> UpdaterBuilder::set_endpoints(std::vector<std::string> endpoints) {
  for (const std::string& endpoint : endpoints) {
    auto scheme = absolute_url_scheme(endpoint);
    if (!scheme) return std::unexpected(scheme.error());
    if (*scheme != "https")
      return std::unexpected("the update endpoint `" + quoted_text(endpoint) + "` does not use https");
  }
  config_.endpoints = std::move(endpoints);
  return {};
}

std::expected<Updater, std::string> UpdaterBuilder::build() const {
  if (config_.endpoints.empty()) return std::unexpected(std::string("no update endpoint is configured"));
  if (config_.pubkey.empty()) return std::unexpected(std::string("no update public key is configured"));
  auto key = read_update_public_key(config_.pubkey);
  if (!key) return std::unexpected("invalid update public key: " + key.error());
  // The running version is parsed here only to reject a bad one early; the text is stored, and
  // check parses it again.
  if (auto current = parse_release_version(config_.current_version); !current) {
    return std::unexpected("invalid running version: " + current.error());
  }
  Updater updater;
  updater.endpoints_ = config_.endpoints;
  updater.key_ = *key;
  updater.current_version_ = config_.current_version;
  updater.platform_ = config_.platform;
  updater.transport_ = transport_;
  return updater;
}

std::expected<std::optional<AvailableUpdate>, std::string> Updater::check() const {
  auto current = parse_release_version(current_version_);
  if (!current) return std::unexpected(current.error());
  const HttpsClientSettings settings = client_settings(current_version_, transport_);
  // Endpoints are tried in order, and the first successful answer, update or not, ends the loop.
  // Each failure overwrites result, so when all fail the last endpoint's error is returned.
  std::expected<std::optional<AvailableUpdate>, std::string> result =
      std::unexpected(std::string("no update endpoint is configured"));
  for (const std::string& endpoint : endpoints_) {
    result = check_endpoint(endpoint, *current, platform_, settings);
    if (result) break;
  }
  return result;
}

std::expected<void, std::string> Updater::download_and_install(const AvailableUpdate& update) const {
  // The slot lives until the function returns, so it covers the download, the hash check and the
  // launch.
  InstallSlot slot;
  if (!slot.held()) return std::unexpected(std::string("another update is already being installed"));

  // The signature first: a package that could never be accepted is not
  // downloaded at all.
  auto signature = read_package_signature(update.package.signature);
  if (!signature) return std::unexpected(signature.error());
  if (auto verified = verify_package_signature(key_, *signature); !verified) {
    return std::unexpected(verified.error());
  }
  const PackageStatement& signed_as = signature->statement;
  // The signature applies to this update only if its statement names the same version, the running
  // platform and a size within kMaxPackageBytes.
  if (signed_as.version != update.version) {
    return std::unexpected("the package is signed as version " + quoted_text(signed_as.version) +
                           " but the update is version " + quoted_text(update.version));
  }
  if (signed_as.platform != platform_) {
    return std::unexpected("the package is signed for platform " + quoted_text(signed_as.platform) +
                           " but this program runs on " + platform_);
  }
  if (signed_as.size > kMaxPackageBytes) {
    return std::unexpected("the signed package size of " + std::to_string(signed_as.size) +
                           " bytes exceeds the limit of " + std::to_string(kMaxPackageBytes) + " bytes");
  }

  auto folder = platform::UpdateWorkDir::create(transport_.work_parent.empty() ? platform::temp_folder()
                                                                               : transport_.work_parent);
  if (!folder) return std::unexpected(folder.error());
  // The file sits in a new work folder under work_parent, or under the temporary folder when
  // work_parent is empty, with a name such as quorvel-0.3.0-linux.
  auto file = platform::PackageFile::create(folder->path() / ("quorvel-" + update.version + "-" + platform_));
  if (!file) return std::unexpected(file.error());

  // The signed size is passed as the download's byte limit, and each chunk is appended to the file
  // as it arrives.
  HttpsGet request{update.package.url, kPackageAccept, signed_as.size,
                   [&file](std::string_view chunk) { return file->append(chunk); }, std::chrono::seconds{0}};
  auto status = https_get(request, client_settings(current_version_, transport_));
  if (!status) return std::unexpected(status.error());
  if (*status < 200 || *status > 299) {
    return std::unexpected("Download request failed with status: " + status_text(*status));
  }
  if (auto sealed = file->seal(); !sealed) return std::unexpected(sealed.error());

  // Check the bytes as they are on disk, through the descriptor that will
  // start them.
  Sha256Stream digest;
  auto size = file->read_all([&digest](std::string_view chunk) { digest.update(chunk); });
  if (!size) return std::unexpected(size.error());
  auto sha256 = digest.hex();
  if (!sha256) return std::unexpected(sha256.error());
  // Both the byte count read back and the digest must equal the signed values; on a mismatch the
  // message reports both pairs.
  if (*size != signed_as.size || *sha256 != signed_as.sha256) {
    return std::unexpected("the downloaded package does not match its signature: " + std::to_string(*size) +
                           " bytes with SHA-256 " + *sha256 + " where " + std::to_string(signed_as.size) +
                           " bytes with SHA-256 " + signed_as.sha256 + " were signed");
  }

  // The result of launch_detached is returned as it is.
  return file->launch_detached();
}

}  // namespace quorvel
