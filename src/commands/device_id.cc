/*
 * Resolves a stable device identifier. An identifier saved in the app data folder wins. Otherwise
 * one is made from the prefix and the SHA-256 hex of the machine identity, or of 32 random bytes
 * when there is none. It is saved by writing a temporary file and renaming it into place, then
 * returned. A read failure or non-UTF-8 content fails the call instead of replacing the file,
 * while an absent, empty or blank file is regenerated. get_device_id answers the identifier as a
 * JSON string.
 */
#include "commands/device_id.h"

#include <array>
#include <cstddef>
#include <system_error>

#include "base/base64.h"
#include "base/digest.h"
#include "base/quoted_text.h"
#include "base/utf8.h"
#include "platform/files.h"
#include "platform/machine_identity.h"
#include "platform/platform.h"

namespace quorvel {
namespace {

constexpr std::string_view kDevicePrefix = "quorvel-device-";
constexpr std::size_t kRandomSeedBytes = 32;
// An identifier is 79 characters; a page leaves room for one written by hand
// and stops a file that never ends (a link to /dev/zero).
constexpr std::size_t kMaxSavedIdBytes = 4096;

// Each byte becomes two lowercase digits, high nibble first: byte 0x3F gives "3f".
std::string hex(std::span<const std::byte> bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  for (std::byte b : bytes) {
    out.push_back(kDigits[std::to_integer<unsigned>(b) >> 4]);
    out.push_back(kDigits[std::to_integer<unsigned>(b) & 0x0F]);
  }
  return out;
}

// The saved identifier, nullopt when there is none to use.
std::expected<std::optional<std::string>, std::string> read_saved_id(const std::filesystem::path& path) {
  std::error_code ec;
  // An error while checking, or no entry at the path, both mean there is no saved identifier, so a
  // new one is made.
  if (!std::filesystem::exists(std::filesystem::status(path, ec)) || ec) return std::nullopt;
  auto content = platform::read_regular_file_if_exists(path, kMaxSavedIdBytes);
  if (!content) {
    return std::unexpected("Failed to read saved device id: " + quoted_text(path.string()) + ": " + content.error());
  }
  // An inner nullopt from the read is also treated as no saved identifier.
  if (!*content) return std::nullopt;
  if (auto invalid = describe_invalid_utf8(**content)) {
    return std::unexpected("Failed to read saved device id: " + *invalid);
  }
  // Trimming lets a hand-edited file with a trailing newline still match; a file of only white
  // space counts as empty.
  std::string_view id = trim_white_space(**content);
  if (id.empty()) return std::nullopt;
  return std::optional<std::string>(std::string(id));
}

// The machine's identity, or 32 fresh random bytes when it has none.
std::expected<std::string, std::string> derive_seed(MachineIdentitySource identity) {
  // A failing or empty identity falls through to random bytes, so such an identifier stays stable
  // only while its saved file does.
  if (auto machine = identity(); machine && !machine->empty()) return std::move(*machine);
  std::array<std::byte, kRandomSeedBytes> bytes{};
  if (auto filled = platform::fill_random(bytes); !filled) {
    return std::unexpected("Failed to generate device id seed: " + filled.error());
  }
  return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// Writes `id` over whatever is at `path`: a complete private file under a
// fresh name in the same folder, then renamed into place.
std::expected<void, std::string> save_id(const std::filesystem::path& path, std::string_view id) {
  std::array<std::byte, 8> tag{};
  if (auto filled = platform::fill_random(tag); !filled) return std::unexpected(filled.error());
  // The temporary name is "." plus the file name plus 16 hex digits of the random tag. It sits in
  // the same folder so the rename stays on one file system.
  const std::filesystem::path temp = path.parent_path() / ("." + path.filename().string() + "." + hex(tag));
  auto created = platform::create_private_file(temp, id);
  if (!created) return std::unexpected(created.error());
  // A false result means the name was already taken; that file is left alone rather than
  // overwritten.
  if (!*created) return std::unexpected(std::string("a temporary file of that name already exists"));
  std::error_code ec;
  std::filesystem::rename(temp, path, ec);
  if (ec) {
    std::error_code ignored;
    // The temporary file is removed on a failed rename, and the removal's own error is ignored, so
    // the rename's message is the one reported.
    std::filesystem::remove(temp, ignored);
    return std::unexpected(ec.message());
  }
  return {};
}

}  // namespace

std::expected<std::filesystem::path, std::string> device_id_path() {
  auto data = platform::app_data_dir();
  if (!data) return std::unexpected(std::string("Failed to resolve local app data directory."));
  return *data / "Quorvel" / "device-id.txt";
}

std::expected<std::string, std::string> resolve_device_id(MachineIdentitySource identity) {
  auto path = device_id_path();
  if (!path) return std::unexpected(path.error());
  auto saved = read_saved_id(*path);
  if (!saved) return std::unexpected(saved.error());
  if (*saved) return std::move(**saved);

  auto seed = derive_seed(identity);
  if (!seed) return std::unexpected(seed.error());
  // The identifier is the prefix followed by the 64 hex digits of the seed's SHA-256, so the same
  // machine identity always yields the same identifier.
  std::string id = std::string(kDevicePrefix) + sha256_hex(*seed);

  path = device_id_path();
  if (!path) return std::unexpected(path.error());
  // The folder must exist before save_id can create the temporary file inside it.
  if (auto dirs = platform::create_private_directories(path->parent_path()); !dirs) {
    return std::unexpected("Failed to create device id directory: " + dirs.error());
  }
  if (auto saved_now = save_id(*path, id); !saved_now) {
    return std::unexpected("Failed to save device id: " + saved_now.error());
  }
  return id;
}

// The production entry point, using the platform's machine identity as the seed source.
std::expected<std::string, std::string> resolve_device_id() { return resolve_device_id(platform::machine_identity); }

void get_device_id(CommandCall call) {
  auto id = resolve_device_id();
  if (!id) {
    call.responder.answer(std::unexpected(id.error()));
    return;
  }
  std::string out;
  // The answer is JSON text, so the identifier arrives quoted and escaped.
  write_json_string(*id, out);
  call.responder.answer(std::move(out));
}

}  // namespace quorvel
