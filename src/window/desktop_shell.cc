#include "window/desktop_shell.h"

#include <gtk/gtk.h>
#include <jsc/jsc.h>
#include <libsoup/soup.h>
#include <webkit2/webkit2.h>

#include <atomic>
#include <mutex>
#include <thread>

#include "platform/platform.h"
#include "shell/asset_server.h"
#include "shell/bridge_script.h"
#include "shell/origin.h"
#include "window/main_loop.h"
#include "window/main_window.h"
#include "window/page_replies.h"
#include "window/window_icon.h"

namespace window {
namespace gtk {
namespace {
GtkWindow* g_main_window = nullptr;
}  // namespace
GtkWindow* main_window() { return g_main_window; }
void set_main_window(GtkWindow* window) { g_main_window = window; }
}  // namespace gtk

namespace {

// The shell's side of the commands that leave the main loop: tasks on worker
// threads that the shell joins before it ends, and the request to exit.
// Threads whose task has ended are joined as new ones start, so a page that
// keeps calling does not gather them.
class GtkShellHost final : public quorvel::ShellHost {
 public:
  void spawn(std::function<void()> task) override {
    auto done = std::make_shared<std::atomic<bool>>(false);
    std::lock_guard lock(mu_);
    std::erase_if(workers_, [](Worker& worker) {
      if (!worker.done->load(std::memory_order_acquire)) return false;
      worker.thread.join();
      return true;
    });
    workers_.push_back(Worker{std::thread([task = std::move(task), done] {
                                task();
                                done->store(true, std::memory_order_release);
                              }),
                              done});
  }
  void request_exit(int code) override {
    on_main_loop([this, code] {
      exit_code_ = code;
      gtk_main_quit();
    });
  }
  void join_all() {
    std::vector<Worker> workers;
    {
      std::lock_guard lock(mu_);
      workers.swap(workers_);
    }
    for (Worker& worker : workers) worker.thread.join();
  }
  int exit_code() const { return exit_code_; }

 private:
  struct Worker {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> done;
  };
  std::mutex mu_;
  std::vector<Worker> workers_;
  int exit_code_ = 0;
};

struct Shell {
  quorvel::ShellRouter& router;
  const quorvel::ShellContext& context;
  std::shared_ptr<GtkShellHost> host = std::make_shared<GtkShellHost>();
  WebKitWebView* view = nullptr;
  std::shared_ptr<PageReplies> replies = nullptr;
};

std::string take_string(gchar* text) {
  std::string out = text ? text : "";
  g_free(text);
  return out;
}

// A text member of the posted message, or nullopt.
std::optional<std::string> text_member(JSCValue* message, const char* name) {
  JSCValue* value = jsc_value_object_get_property(message, name);
  std::optional<std::string> out;
  if (jsc_value_is_string(value)) out = take_string(jsc_value_to_string(value));
  g_object_unref(value);
  return out;
}

// Bodies from this size on are parsed off the main loop.
constexpr std::size_t kParseOffMainLoop = std::size_t{1} << 20;

using DecodedCall = std::expected<quorvel::IncomingCall, std::string>;

void route_call(Shell& shell, DecodedCall call, const quorvel::CallOrigin& origin,
                const quorvel::Responder& responder) {
  if (!call) {
    responder.answer(std::unexpected(call.error()));
    return;
  }
  shell.router.route(std::move(*call), origin, shell.context.grants, responder, shell.host);
}

gboolean on_page_call(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply, gpointer data) {
  auto* shell = static_cast<Shell*>(data);
  // While the engine delivers a message, the message's context is its
  // current one: replies answered meanwhile are sent at once.
  const PageReplies::CurrentContext current(*shell->replies, jsc_value_get_context(message));
  quorvel::Responder responder = shell->replies->responder_for(reply);
  if (!jsc_value_is_object(message)) {
    responder.answer(std::unexpected(std::string("Malformed command call: expected an object")));
    return TRUE;
  }
  // Script messages carry texts faithfully but not byte arrays, so the bridge
  // sends raw bytes as base64.
  std::optional<std::string> raw = text_member(message, "raw");
  quorvel::IpcBody body =
      raw ? quorvel::IpcBody{quorvel::IpcBody::Kind::kBase64Bytes, std::move(*raw)}
          : quorvel::IpcBody{quorvel::IpcBody::Kind::kJson, text_member(message, "body").value_or("{}")};
  std::string meta = text_member(message, "meta").value_or("");
  // The channel belongs to this window's web view; the page is local when the
  // view shows the page origin.
  const char* uri = webkit_web_view_get_uri(shell->view);
  const quorvel::CallOrigin origin{uri && quorvel::is_page_uri(uri), shell->context.window.label};
  // A body of megabytes (a whole run to save or analyse) is parsed on a worker
  // thread, so the window keeps drawing; the call is routed from the main loop
  // as any other.
  if (body.text.size() >= kParseOffMainLoop) {
    shell->host->spawn([shell, origin, responder, meta = std::move(meta), body = std::move(body)]() mutable {
      auto call = std::make_shared<DecodedCall>(quorvel::decode_ipc_message(meta, std::move(body)));
      on_main_loop([shell, origin, responder, call] { route_call(*shell, std::move(*call), origin, responder); });
    });
  } else {
    route_call(*shell, quorvel::decode_ipc_message(meta, std::move(body)), origin, responder);
  }
  return TRUE;
}

void serve_page_request(WebKitURISchemeRequest* request, gpointer data) {
  auto* shell = static_cast<Shell*>(data);
  quorvel::AssetReply reply;
  if (webkit_uri_scheme_request_get_web_view(request) != shell->view) {
    reply = quorvel::AssetReply{403, "Forbidden", "text/plain; charset=utf-8", "Forbidden", {}};
  } else {
    reply = quorvel::serve_page_asset(shell->context, webkit_uri_scheme_request_get_uri(request));
  }
  const gsize size = reply.body.size();
  GBytes* bytes = g_bytes_new(reply.body.data(), size);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  g_bytes_unref(bytes);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(size));
  g_object_unref(stream);
  webkit_uri_scheme_response_set_status(response, static_cast<guint>(reply.status), std::string(reply.reason).c_str());
  std::string content_type(reply.content_type);
  webkit_uri_scheme_response_set_content_type(response, content_type.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", content_type.c_str());
  if (!reply.content_security_policy.empty()) {
    soup_message_headers_append(headers, "Content-Security-Policy", reply.content_security_policy.c_str());
  }
  webkit_uri_scheme_response_set_http_headers(response, headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
}

// Frames stay on the page origin: a link elsewhere, a form or a dropped file
// never replaces the page. New windows are never opened; the bridge hands
// web links meant for one to the opener.
gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer) {
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
  if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  auto* navigation = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(navigation);
  WebKitURIRequest* request = webkit_navigation_action_get_request(action);
  const char* uri = webkit_uri_request_get_uri(request);
  if (uri && quorvel::frame_may_navigate(uri)) {
    webkit_policy_decision_use(decision);
  } else {
    webkit_policy_decision_ignore(decision);
  }
  return TRUE;
}

// The bridge replaces alert and confirm; a box that still reaches the engine
// (from a sub-frame, or a page leaving) is dismissed rather than shown in a
// nested loop.
gboolean on_script_dialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer) {
  if (webkit_script_dialog_get_dialog_type(dialog) == WEBKIT_SCRIPT_DIALOG_CONFIRM ||
      webkit_script_dialog_get_dialog_type(dialog) == WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM) {
    webkit_script_dialog_confirm_set_confirmed(dialog, FALSE);
  }
  return TRUE;
}

WebKitWebView* on_automation_create_view(WebKitAutomationSession*, gpointer data) {
  return static_cast<Shell*>(data)->view;
}

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
  auto* shell = static_cast<Shell*>(data);
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, std::string(shell->context.app.product_name).c_str());
  const auto& v = shell->context.package.version;
  webkit_application_info_set_version(info, v.major, v.minor, v.patch);
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(on_automation_create_view), shell);
}

void add_page_script(WebKitUserContentManager* content, const std::string& source) {
  const std::string pattern = std::string(quorvel::kPageOrigin) + "/*";
  const gchar* allow[] = {pattern.c_str(), nullptr};
  WebKitUserScript* script = webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                    WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow, nullptr);
  webkit_user_content_manager_add_script(content, script);
  webkit_user_script_unref(script);
}

}  // namespace

std::expected<int, std::string> run_shell(quorvel::ShellRouter& router, const quorvel::ShellContext& context,
                                          const ShellOptions& options) {
  if (!gtk_init_check(nullptr, nullptr)) return std::unexpected(std::string("cannot open a display"));
  adopt_main_thread();
  const std::string identifier(context.app.identifier);
  g_set_prgname(identifier.c_str());
  g_set_application_name(std::string(context.app.product_name).c_str());

  auto data_dir = platform::app_data_dir();
  if (!data_dir) return std::unexpected(data_dir.error());
  const std::string web_data = (*data_dir / identifier / "webview").string();
  const std::string web_cache = (*data_dir / identifier / "webview-cache").string();

  Shell shell{router, context};
  WebKitWebsiteDataManager* data = webkit_website_data_manager_new("base-data-directory", web_data.c_str(),
                                                                   "base-cache-directory", web_cache.c_str(), nullptr);
  WebKitWebContext* web_context = webkit_web_context_new_with_website_data_manager(data);
  g_object_unref(data);
  webkit_web_context_set_cache_model(web_context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  webkit_web_context_set_automation_allowed(web_context, options.automation);
  if (options.automation)
    g_signal_connect(web_context, "automation-started", G_CALLBACK(on_automation_started), &shell);
  const std::string scheme(quorvel::kPageScheme);
  webkit_web_context_register_uri_scheme(web_context, scheme.c_str(), serve_page_request, &shell, nullptr);
  webkit_security_manager_register_uri_scheme_as_secure(webkit_web_context_get_security_manager(web_context),
                                                        scheme.c_str());

  WebKitUserContentManager* content = webkit_user_content_manager_new();
  add_page_script(content, quorvel::bridge_script(router.invoke_key()));
  for (const std::string& script : options.extra_page_scripts) add_page_script(content, script);
  const std::string channel(quorvel::kIpcChannel);
  g_signal_connect(content, ("script-message-with-reply-received::" + channel).c_str(), G_CALLBACK(on_page_call),
                   &shell);
  webkit_user_content_manager_register_script_message_handler_with_reply(content, channel.c_str(), nullptr);

  WebKitSettings* settings = webkit_settings_new();
  webkit_settings_set_enable_developer_extras(settings, options.developer_tools);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  webkit_settings_set_allow_file_access_from_file_urls(settings, FALSE);
  webkit_settings_set_allow_universal_access_from_file_urls(settings, FALSE);
  // The page is text, lists and drawings, painted well enough by the CPU.
  // Compositing on the GPU made the page's process load a GL stack and keep
  // its layers as textures: a hundred and fifty megabytes more, and later
  // first content, where the machine has no GPU and the GL stack renders in
  // software.
  webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);

  shell.view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context, "user-content-manager",
                                            content, "settings", settings, "is-controlled-by-automation",
                                            options.automation ? TRUE : FALSE, nullptr));
  g_object_unref(settings);
  g_object_unref(content);
  shell.replies = std::make_shared<PageReplies>(shell.view);
  g_signal_connect(shell.view, "decide-policy", G_CALLBACK(on_decide_policy), &shell);
  g_signal_connect(shell.view, "script-dialog", G_CALLBACK(on_script_dialog), &shell);
  // The window takes what is dropped on it, not the page: nothing dropped
  // reaches the page's scripts or makes the view load it.
  gtk_drag_dest_unset(GTK_WIDGET(shell.view));

  const quorvel::WindowConfig& config = context.window;
  gtk::set_default_window_icon();
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), std::string(config.title).c_str());
  gtk_window_set_default_size(GTK_WINDOW(window), static_cast<gint>(config.width), static_cast<gint>(config.height));
  gtk_window_set_resizable(GTK_WINDOW(window), config.resizable);
  gtk_window_set_decorated(GTK_WINDOW(window), config.decorations);
  gtk_window_set_role(GTK_WINDOW(window), std::string(config.label).c_str());
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(shell.view));
  g_signal_connect(window, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer) {
                     gtk::set_main_window(nullptr);
                     gtk_main_quit();
                   }),
                   nullptr);
  gtk::set_main_window(GTK_WINDOW(window));
  // A WebDriver session closes its window when it ends; the page itself
  // cannot close the program's window.
  if (options.automation) {
    g_signal_connect(shell.view, "close",
                     G_CALLBACK(+[](WebKitWebView*, gpointer window) { gtk_widget_destroy(GTK_WIDGET(window)); }),
                     window);
  }

  webkit_web_view_load_uri(shell.view, quorvel::page_uri(config.url).c_str());
  gtk_widget_show_all(window);
  if (config.focus) gtk_window_present(GTK_WINDOW(window));
  gtk_main();

  // Calls still waiting are let go here, on the main thread, while the view
  // is still there; what workers answer from now on is dropped.
  shell.replies->close();
  if (gtk::main_window()) gtk_widget_destroy(GTK_WIDGET(gtk::main_window()));
  shell.host->join_all();
  g_object_unref(web_context);
  return shell.host->exit_code();
}

}  // namespace window
