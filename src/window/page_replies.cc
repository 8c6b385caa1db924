#include "window/page_replies.h"

#include <atomic>
#include <cstdio>

#include "platform/platform.h"
#include "shell/router.h"
#include "window/main_loop.h"

namespace window {
namespace {

// The envelope as a script text, handed to the engine with its length and
// without a copy of ours.
JSCValue* text_value(JSCContext* context, std::string text) {
  auto* owned = new std::string(std::move(text));
  GBytes* bytes = g_bytes_new_with_free_func(
      owned->data(), owned->size(), [](gpointer t) { delete static_cast<std::string*>(t); }, owned);
  JSCValue* value = jsc_value_new_string_from_bytes(context, bytes);
  g_bytes_unref(bytes);
  return value;
}

}  // namespace

PageReplies::PageReplies(WebKitWebView* view) : view_(view) {}

quorvel::Responder PageReplies::responder_for(WebKitScriptMessageReply* reply) {
  if (closed_) return quorvel::Responder();
  const std::uint64_t id = next_id_++;
  unanswered_.emplace(id, webkit_script_message_reply_ref(reply));
  // Shared by the responder's copies; the last one to go, unanswered, lets
  // the reply go.
  struct Ticket {
    Ticket(std::shared_ptr<PageReplies> r, std::uint64_t i) : replies(std::move(r)), id(i) {}
    ~Ticket() {
      if (!answered.load(std::memory_order_acquire)) {
        on_main_loop([replies = std::move(replies), id = id] { replies->let_go(id); });
      }
    }
    std::shared_ptr<PageReplies> replies;
    std::uint64_t id;
    std::atomic<bool> answered{false};
  };
  auto ticket = std::make_shared<Ticket>(shared_from_this(), id);
  return quorvel::Responder([ticket](quorvel::Reply answer) {
    ticket->answered.store(true, std::memory_order_release);
    // Written where the command answers: a large result is not turned into
    // text on the main thread.
    on_main_loop(
        [replies = ticket->replies, id = ticket->id, envelope = quorvel::reply_envelope(std::move(answer))]() mutable {
          replies->send(id, std::move(envelope));
        });
  });
}

PageReplies::CurrentContext::CurrentContext(PageReplies& replies, JSCContext* context) : replies_(replies) {
  replies_.current_ = context;
  replies_.send_outgoing(context);
}

PageReplies::CurrentContext::~CurrentContext() { replies_.current_ = nullptr; }

void PageReplies::send(std::uint64_t id, std::string envelope) {
  auto found = unanswered_.find(id);
  if (found == unanswered_.end()) return;  // let go when the window closed
  outgoing_.push_back(Outgoing{found->second, std::move(envelope)});
  unanswered_.erase(found);
  if (current_ != nullptr) {
    send_outgoing(current_);
  } else {
    ask_page_for_context();
  }
}

void PageReplies::let_go(std::uint64_t id) {
  auto found = unanswered_.find(id);
  if (found == unanswered_.end()) return;
  webkit_script_message_reply_unref(found->second);
  unanswered_.erase(found);
}

void PageReplies::ask_page_for_context() {
  if (asking_ || closed_) return;
  asking_ = true;
  webkit_web_view_evaluate_javascript(view_, "undefined", -1, nullptr, nullptr, nullptr, on_page_context,
                                      new std::shared_ptr<PageReplies>(shared_from_this()));
}

void PageReplies::on_page_context(GObject* view, GAsyncResult* result, gpointer data) {
  const std::unique_ptr<std::shared_ptr<PageReplies>> self(static_cast<std::shared_ptr<PageReplies>*>(data));
  PageReplies& replies = **self;
  replies.asking_ = false;
  GError* error = nullptr;
  JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, &error);
  if (value != nullptr) {
    replies.send_outgoing(jsc_value_get_context(value));
    g_object_unref(value);
    return;
  }
  // The page is gone or going: the engine answers the calls with nothing.
  if (!replies.outgoing_.empty()) {
    std::fprintf(stderr, "quorvel: %zu replies could not reach the page: %s\n", replies.outgoing_.size(),
                 error != nullptr ? error->message : "no script result");
  }
  g_clear_error(&error);
  replies.let_go_outgoing();
}

void PageReplies::send_outgoing(JSCContext* context) {
  if (outgoing_.empty()) return;
  std::vector<Outgoing> sending;
  sending.swap(outgoing_);
  for (Outgoing& out : sending) {
    JSCValue* value = text_value(context, std::move(out.envelope));
    webkit_script_message_reply_return_value(out.reply, value);
    g_object_unref(value);
    webkit_script_message_reply_unref(out.reply);
  }
  // The memory the commands worked in stays with the program while they
  // run; once they are answered and have let go of their values, what is free
  // goes back.
  g_idle_add(
      [](gpointer) -> gboolean {
        platform::return_freed_memory();
        return G_SOURCE_REMOVE;
      },
      nullptr);
}

void PageReplies::let_go_outgoing() {
  std::vector<Outgoing> dropped;
  dropped.swap(outgoing_);
  for (Outgoing& out : dropped) webkit_script_message_reply_unref(out.reply);
}

void PageReplies::close() {
  closed_ = true;
  view_ = nullptr;
  std::map<std::uint64_t, WebKitScriptMessageReply*> unanswered;
  unanswered.swap(unanswered_);
  for (auto& [id, reply] : unanswered) webkit_script_message_reply_unref(reply);
  let_go_outgoing();
}

}  // namespace window
