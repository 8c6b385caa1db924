// The page's calls that wait for their replies, and how a reply reaches the
// page.
//
// The web engine hands each page message to us as a value in its script
// context of the moment, and reads a reply value back through its context of
// the moment it is sent. After some seconds without messages it lets that
// context go, and makes a new one when it next needs one. A reply built in
// the context of the message it answers may therefore be read through
// another context, from another script heap, which damages both. So a reply
// is built in the engine's current context, known at two times only: while
// the engine delivers a page message (the message's own context), and when
// it hands back the result of a script run in the page. A reply that comes
// at any other time asks the page for such a result and is sent with it;
// replies that come meanwhile are sent with the same one, in order.
//
// Everything here runs on the main thread; the responders it makes may be
// answered and dropped on any thread.
#pragma once

#include <jsc/jsc.h>
#include <webkit2/webkit2.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "call/command.h"

namespace window {

class PageReplies : public std::enable_shared_from_this<PageReplies> {
 public:
  // Replies go to the page shown in `view`, which outlives close().
  explicit PageReplies(WebKitWebView* view);
  PageReplies(const PageReplies&) = delete;
  PageReplies& operator=(const PageReplies&) = delete;

  // Keeps `reply` (a reference is taken) and answers it through the
  // responder: once, with the first answer. A responder dropped unanswered
  // lets the reply go, and the engine answers the call with nothing.
  [[nodiscard]] quorvel::Responder responder_for(WebKitScriptMessageReply* reply);

  // Marks `context` as the engine's current one for the scope's life: while
  // the engine delivers a page message, give the message's context.
  class CurrentContext {
   public:
    CurrentContext(PageReplies& replies, JSCContext* context);
    ~CurrentContext();
    CurrentContext(const CurrentContext&) = delete;
    CurrentContext& operator=(const CurrentContext&) = delete;

   private:
    PageReplies& replies_;
  };

  // Lets every reply still kept go, answered or not; later answers are
  // dropped. Called when the window closes, before the web view goes.
  void close();

 private:
  struct Outgoing {
    WebKitScriptMessageReply* reply;
    std::string envelope;
  };

  void send(std::uint64_t id, std::string envelope);
  void let_go(std::uint64_t id);
  void ask_page_for_context();
  static void on_page_context(GObject* view, GAsyncResult* result, gpointer data);
  void send_outgoing(JSCContext* context);
  void let_go_outgoing();

  WebKitWebView* view_;
  std::uint64_t next_id_ = 1;
  std::map<std::uint64_t, WebKitScriptMessageReply*> unanswered_;
  std::vector<Outgoing> outgoing_;  // answered, waiting for a context
  JSCContext* current_ = nullptr;
  bool asking_ = false;
  bool closed_ = false;
};

}  // namespace window
