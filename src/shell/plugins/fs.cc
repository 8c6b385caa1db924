#include "shell/plugins/fs.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "base/quoted_text.h"

namespace quorvel {
namespace {

// Gives the value of one hexadecimal digit in either case, or -1 for any other character.
int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

struct FileClose {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

std::expected<void, std::string> write_whole_file(const std::string& path, std::string_view bytes) {
  // The "wb" mode creates the file or truncates it, so the write replaces any earlier contents.
  std::unique_ptr<std::FILE, FileClose> file(std::fopen(path.c_str(), "wb"));
  if (!file) return std::unexpected("Failed to open " + quoted_text(path) + ": " + std::strerror(errno));
  if (std::fwrite(bytes.data(), 1, bytes.size(), file.get()) != bytes.size()) {
    return std::unexpected("Failed to write " + quoted_text(path) + ": " + std::strerror(errno));
  }
  // release hands the handle over so the deleter does not close it a second time, and a failing
  // close, which can report buffered data that was not written, becomes an error.
  if (std::fclose(file.release()) != 0)
    return std::unexpected("Failed to write " + quoted_text(path) + ": " + std::strerror(errno));
  return {};
}

class FsPlugin final : public ShellPlugin {
 public:
  explicit FsPlugin(std::shared_ptr<AdmittedPaths> admitted) : admitted_(std::move(admitted)) {}

  std::string_view name() const override { return "fs"; }

  bool handle(std::string_view command, const CallHeaders& headers, CommandCall& call) override {
    // Every other command is left unanswered for the caller.
    if (command != "write_text_file") return false;
    // The call is answered synchronously with the outcome, whether success or an error text.
    call.responder.answer(write_text_file(headers, call.payload));
    return true;
  }

 private:
  Reply write_text_file(const CallHeaders& headers, const CommandPayload& payload) {
    const auto* bytes = std::get_if<RawPayload>(&payload);
    if (!bytes) return std::unexpected("write_text_file expects the file's text as a raw body");
    const std::string* header = find_header(headers, "path");
    if (!header) return std::unexpected("write_text_file is missing the path header");
    auto path = path_from_header(*header);
    if (!path) return std::unexpected(path.error());
    if (!admitted_->admitted(*path)) {
      return std::unexpected("Writing to " + quoted_text(*path) +
                             " is not allowed: choose the file in the save dialog first");
    }
    if (auto written = write_whole_file(*path, bytes->bytes); !written) return std::unexpected(written.error());
    return "null";
  }

  std::shared_ptr<AdmittedPaths> admitted_;
};

}  // namespace

std::expected<std::string, std::string> percent_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    // Both digits must lie inside the text: for "%41" at i=0, 2 < 3 holds and byte 0x41 is
    // produced, while a trailing "%" or "%4" fails.
    int high = i + 2 < text.size() ? hex_digit(text[i + 1]) : -1;
    int low = i + 2 < text.size() ? hex_digit(text[i + 2]) : -1;
    if (high < 0 || low < 0) return std::unexpected("Invalid percent-encoding in path " + quoted_text(text));
    out += static_cast<char>(high * 16 + low);
    i += 2;
  }
  return out;
}

std::expected<std::string, std::string> path_from_header(std::string_view header) {
  auto decoded = percent_decode(header);
  if (!decoded) return decoded;
  std::string_view text = *decoded;
  if (text.starts_with("file://")) {
    std::string_view rest = text.substr(7);
    std::size_t slash = rest.find('/');
    std::string_view host = rest.substr(0, slash);
    if (slash == std::string_view::npos || (!host.empty() && host != "localhost")) {
      return std::unexpected("Not a local file URL: " + quoted_text(*decoded));
    }
    return percent_decode(rest.substr(slash));
  }
  return decoded;
}

std::unique_ptr<ShellPlugin> make_fs_plugin(std::shared_ptr<AdmittedPaths> admitted) {
  return std::make_unique<FsPlugin>(std::move(admitted));
}

}  // namespace quorvel
