/*
 * Reads and writes the update manifest JSON and finds the package for a platform. A RecordField
 * table drives the top-level read, and read_packages handles the packages map by reading each
 * member through a second table. Writing builds the JSON value directly.
 */
#include "updates/update_manifest.h"

#include "backend/client.h"
#include "base/json.h"
#include "base/record_reader.h"

namespace quorvel {
namespace {

constexpr RecordField<ManifestPackage> kPackageFields[] = {
    {"url", true, [](const Json& v, ManifestPackage& r) { return read_text(v, r.url); }},
    {"signature", true, [](const Json& v, ManifestPackage& r) { return read_text(v, r.signature); }},
};

// Packages are appended in the order the object iterates its members. The first bad entry stops
// the read, with its platform named in the message, e.g. "package `linux`: ...".
ReadResult read_packages(const Json& value, UpdateManifest& manifest) {
  if (!value.is_object()) return std::unexpected(invalid_type(value, "a map of platforms to packages"));
  for (const auto& [platform, entry] : value.get_ref<const Json::object_t&>()) {
    auto package = read_record<ManifestPackage>(entry, "ManifestPackage", kPackageFields);
    if (!package) return std::unexpected("package `" + platform + "`: " + package.error());
    manifest.packages.emplace_back(platform, std::move(*package));
  }
  return {};
}

constexpr RecordField<UpdateManifest> kManifestFields[] = {
    {"version", true, [](const Json& v, UpdateManifest& r) { return read_text(v, r.version); }},
    {"notes", false, [](const Json& v, UpdateManifest& r) { return read_opt_text(v, r.notes); }},
    {"publishedAt", false, [](const Json& v, UpdateManifest& r) { return read_opt_text(v, r.published_at); }},
    {"packages", true, read_packages},
};

// Absent text is written as null, not omitted, so a written manifest always has all four keys.
Json optional_text(const std::optional<std::string>& text) { return text ? Json(*text) : Json(nullptr); }

}  // namespace

std::expected<UpdateManifest, std::string> read_update_manifest(std::string_view text) {
  auto value = parse_reply_text(text);
  if (!value) return std::unexpected(value.error());
  return read_record<UpdateManifest>(*value, "UpdateManifest", kManifestFields);
}

std::string write_update_manifest(const UpdateManifest& manifest) {
  Json packages = Json::object();
  for (const auto& [platform, package] : manifest.packages) {
    packages[platform] = Json{{"url", package.url}, {"signature", package.signature}};
  }
  const Json value{{"version", manifest.version},
                   {"notes", optional_text(manifest.notes)},
                   {"publishedAt", optional_text(manifest.published_at)},
                   {"packages", std::move(packages)}};
  std::string out;
  write_json_indented(value, out);
  out.push_back('\n');
  return out;
}

// A linear search in which the first package with an exactly equal name wins. The pointer stays
// valid only while the manifest and its packages vector are unchanged.
const ManifestPackage* package_for(const UpdateManifest& manifest, std::string_view platform) {
  for (const auto& [name, package] : manifest.packages) {
    if (name == platform) return &package;
  }
  return nullptr;
}

}  // namespace quorvel
