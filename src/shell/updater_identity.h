// The two settings of the shell configuration that the updater reads, for a
// caller that needs them without the rest of the shell context.
#pragma once

#include <string_view>

namespace quorvel {

struct UpdaterIdentity {
  std::string_view version;  // the program's version, which offers are compared with
  std::string_view pubkey;   // base64 key of update signatures; empty: every update is refused
};

// The same values as build_shell_context's app.version and updater.pubkey.
[[nodiscard]] UpdaterIdentity updater_identity();

}  // namespace quorvel
