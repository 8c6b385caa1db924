// quorvel-sign: the release publisher's tool for signed updates.
//
//   quorvel-sign keygen SECRET_KEY_FILE
//       Makes a new key pair. Writes the secret key to SECRET_KEY_FILE (mode
//       0600; an existing file is never replaced) and prints the public key
//       text, the value a build takes as its updater key.
//   quorvel-sign public-key SECRET_KEY_FILE
//       Prints the public key text of a secret key.
//   quorvel-sign sign SECRET_KEY_FILE PACKAGE --version V --platform P --url URL
//                [--notes TEXT] [--published-at TIME]
//       Signs PACKAGE as release V for platform P, to be downloaded from URL
//       (https), and prints the update manifest with this package as its
//       entry. TIME defaults to the current UTC time.
//
// Exit status: 0 done, 1 failed (the reason on standard error), 2 usage.
// The secret key is never printed.
#include <time.h>

#include <algorithm>
#include <chrono>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/base64.h"
#include "base/digest.h"
#include "platform/files.h"
#include "updates/endpoint_url.h"
#include "updates/package_signature.h"
#include "updates/signing_key.h"
#include "updates/update_manifest.h"

namespace {

using namespace quorvel;

constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

int usage() {
  std::cerr << "usage: quorvel-sign keygen SECRET_KEY_FILE\n"
               "       quorvel-sign public-key SECRET_KEY_FILE\n"
               "       quorvel-sign sign SECRET_KEY_FILE PACKAGE --version V --platform P --url URL\n"
               "                    [--notes TEXT] [--published-at TIME]\n";
  return kExitUsage;
}

int failed(const std::string& message) {
  std::cerr << "quorvel-sign: " << message << "\n";
  return kExitFailed;
}

std::expected<std::string, std::string> read_whole(const std::string& path) {
  auto content = platform::read_file_if_exists(path);
  if (!content) return std::unexpected("cannot read " + path + ": " + content.error());
  if (!*content) return std::unexpected("cannot read " + path + ": No such file or directory");
  return std::move(**content);
}

std::expected<UpdateSecretKey, std::string> load_secret_key(const std::string& path) {
  auto text = read_whole(path);
  if (!text) return std::unexpected(text.error());
  // Key files may end with a line break.
  while (!text->empty() && (text->back() == '\n' || text->back() == '\r')) text->pop_back();
  return read_update_secret_key(*text);
}

std::string utc_now() {
  const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm parts{};
  gmtime_r(&now, &parts);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
  return text;
}

int keygen(const std::string& path) {
  auto key = generate_update_key();
  if (!key) return failed(key.error());
  auto pub = public_key_of(*key);
  if (!pub) return failed(pub.error());
  auto created = platform::create_private_file(path, write_update_secret_key(*key) + "\n");
  if (!created) return failed("cannot write " + path + ": " + created.error());
  if (!*created) return failed("cannot write " + path + ": File exists");
  std::cout << write_update_public_key(*pub) << "\n";
  return kExitOk;
}

int public_key(const std::string& path) {
  auto key = load_secret_key(path);
  if (!key) return failed(key.error());
  auto pub = public_key_of(*key);
  if (!pub) return failed(pub.error());
  std::cout << write_update_public_key(*pub) << "\n";
  return kExitOk;
}

int sign(const std::string& key_path, const std::string& package_path, std::map<std::string, std::string> options) {
  for (const char* required : {"--version", "--platform", "--url"}) {
    if (!options.contains(required)) return usage();
  }
  auto scheme = absolute_url_scheme(options["--url"]);
  if (!scheme) return failed(scheme.error());
  if (*scheme != "https") return failed("the package URL must use https");
  auto key = load_secret_key(key_path);
  if (!key) return failed(key.error());
  auto bytes = read_whole(package_path);
  if (!bytes) return failed(bytes.error());

  auto signature =
      sign_statement(*key, {options["--version"], options["--platform"], bytes->size(), sha256_hex(*bytes)});
  if (!signature) return failed(signature.error());
  UpdateManifest manifest;
  manifest.version = options["--version"];
  if (options.contains("--notes")) manifest.notes = options["--notes"];
  manifest.published_at = options.contains("--published-at") ? options["--published-at"] : utc_now();
  manifest.packages.emplace_back(options["--platform"],
                                 ManifestPackage{options["--url"], write_package_signature(*signature)});
  std::cout << write_update_manifest(manifest);
  return kExitOk;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 2 && args[0] == "keygen") return keygen(args[1]);
  if (args.size() == 2 && args[0] == "public-key") return public_key(args[1]);
  if (args.size() >= 3 && args[0] == "sign") {
    std::map<std::string, std::string> options;
    for (std::size_t i = 3; i < args.size(); i += 2) {
      static constexpr std::string_view kKnown[] = {"--version", "--platform", "--url", "--notes", "--published-at"};
      if (i + 1 >= args.size() || std::find(std::begin(kKnown), std::end(kKnown), args[i]) == std::end(kKnown) ||
          options.contains(args[i])) {
        return usage();
      }
      options[args[i]] = args[i + 1];
    }
    return sign(args[1], args[2], std::move(options));
  }
  return usage();
}
