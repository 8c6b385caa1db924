/*
 * Installs an application update on request. The release triple from the page becomes a manifest
 * URL on the backend, and an updater is built from the compiled-in key and version with that URL
 * as its one endpoint. run_install_update takes the steps in order and stops at the first failure
 * with a filled message. start_install_update runs it on a task the host spawns when a host
 * exists, otherwise on the calling thread, and then either answers or asks the program to exit.
 */
#include "commands/updates/install_update.h"

#include "backend/client.h"
#include "backend/release_request.h"
#include "backend/settings.h"
#include "platform/update_package.h"
#include "shell/updater_identity.h"
#include "updates/endpoint_url.h"

namespace quorvel {
namespace {

constexpr std::string_view kCommand = "install_update";
constexpr std::string_view kParseUrlFailed = "Failed to parse updater manifest URL: {}";
constexpr std::string_view kEndpointsFailed = "Failed to configure updater endpoints: {}";
constexpr std::string_view kBuildFailed = "Failed to build updater: {}";
constexpr std::string_view kCheckFailed = "Failed to check installable update: {}";
constexpr std::string_view kNothingToInstall = "No installable update is currently available.";
constexpr std::string_view kInstallFailed = "Failed to download and install update: {}";

// Each message template has one {} slot, and fill_message is given the description for it.
std::unexpected<std::string> fail(std::string_view message, std::string_view description) {
  return std::unexpected(fill_message(message, {description}));
}

// <base>/update-manifest?currentVersion=..&platform=..&channel=.., the values
// percent-encoded and in the case the page sent them.
std::string manifest_endpoint(const CheckForUpdatesRequest& request) {
  // Trailing slashes are trimmed from the base so the path joins with exactly one slash.
  return trim_trailing_slashes(backend_base_url()) +
         "/update-manifest?currentVersion=" + encode_query_value(request.version) +
         "&platform=" + encode_query_value(request.platform) + "&channel=" + encode_query_value(request.channel);
}

// The key and version of the shell configuration compiled into the program.
InstallUpdateSetup configured_setup() {
  const UpdaterIdentity identity = updater_identity();
  UpdaterConfig config{
      {}, std::string(identity.pubkey), std::string(identity.version), std::string(platform::update_platform_name())};
  return {std::move(config), UpdaterTransport{}};
}

}  // namespace

void install_update(CommandCall call) { start_install_update(std::move(call), configured_setup()); }

std::expected<void, std::string> run_install_update(const CommandPayload& payload, const InstallUpdateSetup& setup) {
  auto request = read_argument(kCommand, "payload", payload, read_check_for_updates_request);
  if (!request) return std::unexpected(request.error());
  if (auto valid = validate_release_request(*request); !valid) return std::unexpected(valid.error());

  const std::string endpoint = manifest_endpoint(*request);
  // The endpoint is checked as an absolute URL before the builder sees it, so a bad backend base
  // URL is reported with the parse message.
  if (auto url = absolute_url_scheme(endpoint); !url) return fail(kParseUrlFailed, url.error());

  UpdaterBuilder builder(setup.config);
  if (auto set = builder.set_endpoints({endpoint}); !set) return fail(kEndpointsFailed, set.error());
  builder.set_transport(setup.transport);
  auto updater = builder.build();
  if (!updater) return fail(kBuildFailed, updater.error());

  // check() gives an expected optional. An error fails the command, and an empty optional means
  // nothing is installable, which is also answered as an error rather than null.
  auto update = updater->check();
  if (!update) return fail(kCheckFailed, update.error());
  if (!*update) return std::unexpected(std::string(kNothingToInstall));

  // The first * unwraps the expected and the second unwraps the optional.
  if (auto installed = updater->download_and_install(**update); !installed) {
    return fail(kInstallFailed, installed.error());
  }
  return {};
}

void start_install_update(CommandCall call, InstallUpdateSetup setup) {
  // The host pointer is copied before `call` is moved into the task, because call.host cannot be
  // read here after that move.
  std::shared_ptr<ShellHost> host = call.host;
  // The task owns the call and the setup, so it can outlive this function when spawned. Each path
  // inside it answers at most once.
  auto task = [call = std::move(call), setup = std::move(setup)]() {
    auto installed = run_install_update(call.payload, setup);
    if (!installed) {
      call.responder.answer(std::unexpected(installed.error()));
    } else if (call.host) {
      // The installer runs; the program ends from the main loop, so no
      // database work is cut short. The page gets no answer.
      call.host->request_exit(0);
    } else {
      call.responder.answer(Reply("null"));
    }
  };
  // Without a host the install runs on the caller's thread, and success is answered with null.
  if (host) {
    host->spawn(std::move(task));
  } else {
    task();
  }
}

}  // namespace quorvel
