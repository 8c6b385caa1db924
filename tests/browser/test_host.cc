// quorvel_test_host: the desktop program's shell, dispatcher and page with
// WebDriver automation allowed and scripted desktop services, for the browser
// tests. Never shipped.
//
// Differences from quorvel_desktop, all for tests:
// - a WebDriver session may drive the window;
// - the save dialog answers $QUORVEL_TEST_SAVE_PATH (or cancels when it is
//   unset), message and confirm boxes close at once (confirm says yes), and
//   the opener opens nothing; each of them is recorded;
// - the page gets the invoke key as window.__quorvelTestInvokeKey, so tests
//   can forge calls with it after a restart;
// - the command "test_host_log" answers the recorded events, the window's
//   title, size and icon size, whether its page accepts drops, when the process
//   started and its id;
// - the command "test_host_screenshot" answers what the window shows, as
//   base64 PNG, read back from the display: the page is painted without GPU
//   compositing, which the driver's own screenshot waits for in vain;
// - "test_host_hold" {command} keeps every later call of that command
//   unanswered, "test_host_held" {command} answers how many are kept so far,
//   and "test_host_release" {command, error?} hands the kept calls to the
//   dispatcher in order, or fails each with `error` when given (answering how
//   many), so a test can see the page while a reply is still on its way.
#include <gtk/gtk.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "base/base64.h"
#include "main/dispatcher.h"
#include "platform/platform.h"
#include "platform/thread.h"
#include "shell/invoke_key.h"
#include "shell/plugins/register.h"
#include "window/desktop_shell.h"
#include "window/main_window.h"

namespace {

using quorvel::Json;

// Touched on the main loop only.
Json& events() {
  static Json log = Json::array();
  return log;
}

void record(std::string kind, std::string text) { events().push_back(Json{{"kind", kind}, {"text", text}}); }

class ScriptedDialogs final : public quorvel::DialogBackend {
 public:
  void show_save(const quorvel::SaveDialogOptions& options, SaveDone done) override {
    record("save", options.default_path.value_or(""));
    auto path = platform::env("QUORVEL_TEST_SAVE_PATH");
    done(path ? std::optional<std::string>(*path) : std::nullopt);
  }
  void show_message(const quorvel::MessageDialogOptions& options, std::function<void()> done) override {
    record("message", options.message);
    done();
  }
  void show_confirm(const quorvel::MessageDialogOptions& options, std::function<void(bool)> done) override {
    record("confirm", options.message);
    done(true);
  }
};

class ScriptedOpener final : public quorvel::UrlOpener {
 public:
  std::expected<void, std::string> open(std::string_view url) override {
    record("open_url", std::string(url));
    return {};
  }
};

std::int64_t now_ms() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

const std::int64_t kStartedAtMs = now_ms();

// What the main window shows, as base64 PNG, or an error text.
quorvel::Reply window_screenshot() {
  GtkWindow* main = window::gtk::main_window();
  GdkWindow* shown = main ? gtk_widget_get_window(GTK_WIDGET(main)) : nullptr;
  if (shown == nullptr) return std::unexpected(std::string("no window"));
  GdkPixbuf* pixels =
      gdk_pixbuf_get_from_window(shown, 0, 0, gdk_window_get_width(shown), gdk_window_get_height(shown));
  if (pixels == nullptr) return std::unexpected(std::string("the window could not be read"));
  gchar* png = nullptr;
  gsize size = 0;
  const gboolean saved = gdk_pixbuf_save_to_buffer(pixels, &png, &size, "png", nullptr, nullptr);
  g_object_unref(pixels);
  if (!saved) return std::unexpected(std::string("the picture could not be written"));
  std::string reply;
  quorvel::write_json_string(quorvel::base64_encode(std::span(reinterpret_cast<const std::uint8_t*>(png), size)),
                             reply);
  g_free(png);
  return reply;
}

// Commands held by "test_host_hold", with the calls kept for each.
std::map<std::string, std::vector<quorvel::CommandCall>, std::less<>>& held() {
  static std::map<std::string, std::vector<quorvel::CommandCall>, std::less<>> calls;
  return calls;
}

std::expected<std::string, std::string> command_argument(const quorvel::CommandCall& call) {
  auto argument = quorvel::find_argument(call.name, "command", call.payload, false);
  if (!argument) return std::unexpected(argument.error());
  if (!(*argument)->is_string()) return std::unexpected(std::string("command must be a text"));
  return (*argument)->get<std::string>();
}

bool handle_hold(quorvel::CommandCall& call) {
  auto command = command_argument(call);
  if (!command) {
    call.responder.answer(std::unexpected(command.error()));
    return true;
  }
  if (call.name == "test_host_hold") {
    held().try_emplace(*command);
    call.responder.answer(std::string("null"));
    return true;
  }
  auto found = held().find(*command);
  if (call.name == "test_host_held") {
    call.responder.answer(std::to_string(found == held().end() ? 0 : found->second.size()));
    return true;
  }
  std::vector<quorvel::CommandCall> calls;
  if (found != held().end()) {
    calls = std::move(found->second);
    held().erase(found);
  }
  const std::size_t count = calls.size();
  auto error = quorvel::find_argument(call.name, "error", call.payload, true);
  if (error && *error != nullptr && (*error)->is_string()) {
    for (auto& kept : calls) kept.responder.answer(std::unexpected((*error)->get<std::string>()));
    call.responder.answer(std::to_string(count));
    return true;
  }
  for (auto& kept : calls) {
    const quorvel::Responder responder = kept.responder;
    const std::string name = kept.name;
    if (!quorvel::dispatch_command(std::move(kept)))
      responder.answer(std::unexpected("Command " + name + " not found"));
  }
  call.responder.answer(std::to_string(count));
  return true;
}

bool handle_command(quorvel::CommandCall call) {
  if (call.name == "test_host_hold" || call.name == "test_host_held" || call.name == "test_host_release") {
    return handle_hold(call);
  }
  if (auto kept = held().find(call.name); kept != held().end()) {
    kept->second.push_back(std::move(call));
    return true;
  }
  if (call.name == "test_host_screenshot") {
    call.responder.answer(window_screenshot());
    return true;
  }
  if (call.name != "test_host_log") return quorvel::dispatch_command(std::move(call));
  Json window = nullptr;
  if (GtkWindow* main = window::gtk::main_window()) {
    gint width = 0, height = 0;
    gtk_window_get_size(main, &width, &height);
    GtkWidget* view = gtk_bin_get_child(GTK_BIN(main));
    const bool accepts_drops = view && gtk_drag_dest_get_target_list(view) != nullptr;
    Json icon = nullptr;
    if (GList* icons = gtk_window_get_default_icon_list()) {
      auto* first = static_cast<GdkPixbuf*>(icons->data);
      icon = Json{{"width", gdk_pixbuf_get_width(first)}, {"height", gdk_pixbuf_get_height(first)}};
      g_list_free(icons);
    }
    window = Json{{"title", gtk_window_get_title(main)},
                  {"width", width},
                  {"height", height},
                  {"pageAcceptsDrops", accepts_drops},
                  {"icon", icon}};
  }
  Json answer = {{"events", events()}, {"window", window}, {"startedAtMs", kStartedAtMs}, {"pid", getpid()}};
  call.responder.answer(quorvel::to_json_text(answer));
  return true;
}

}  // namespace

int main() {
  auto key = quorvel::draw_invoke_key();
  if (!key) {
    std::fprintf(stderr, "%s\n", key.error().c_str());
    return 1;
  }
  quorvel::ShellRouter shell(*key);
  quorvel::register_shell_plugins(shell, {std::make_shared<ScriptedDialogs>(), std::make_shared<ScriptedOpener>()});
  shell.set_command_handler(handle_command);
  std::optional<quorvel::ShellContext> context;
  auto built = platform::run_on_thread(
      8 * 1024 * 1024, [&context] { context = quorvel::build_shell_context(quorvel::embedded_page_assets()); });
  if (!built) {
    std::fprintf(stderr, "%s\n", built.error().c_str());
    return 101;
  }
  std::string key_script;
  quorvel::write_json_string(*key, key_script);
  window::ShellOptions options;
  options.automation = true;
  options.extra_page_scripts.push_back("window.__quorvelTestInvokeKey = " + key_script + ";");
  auto ran = window::run_shell(shell, *context, options);
  if (!ran) {
    std::fprintf(stderr, "%s\n", ran.error().c_str());
    return 1;
  }
  return *ran;
}
