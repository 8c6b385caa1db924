/*
 * UpdaterPlugin claims each of the four updater names in kCommands and answers every one with the
 * same "no update endpoint" error. It returns false for any other name, so the router can try
 * other plugins.
 */
#include "shell/plugins/updater.h"

#include <algorithm>
#include <array>

namespace quorvel {
namespace {

constexpr std::array<std::string_view, 4> kCommands = {"check", "download", "install", "download_and_install"};

class UpdaterPlugin final : public ShellPlugin {
 public:
  std::string_view name() const override { return "updater"; }

  bool handle(std::string_view command, const CallHeaders&, CommandCall& call) override {
    if (std::ranges::find(kCommands, command) == kCommands.end()) return false;
    call.responder.answer(std::unexpected(std::string("The updater has no update endpoint configured")));
    return true;
  }
};

}  // namespace

std::unique_ptr<ShellPlugin> make_updater_plugin() { return std::make_unique<UpdaterPlugin>(); }

}  // namespace quorvel
