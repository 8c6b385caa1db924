#include "window/main_loop.h"

#include <glib.h>

#include <thread>

namespace window {
namespace {
std::thread::id g_main_thread;
}  // namespace

void adopt_main_thread() { g_main_thread = std::this_thread::get_id(); }

void on_main_loop(std::function<void()> fn) {
  if (std::this_thread::get_id() == g_main_thread) {
    fn();
    return;
  }
  // Not g_main_context_invoke: once the loop has ended nothing owns the
  // context, and it would run `fn` here, on the worker.
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        (*static_cast<std::function<void()>*>(data))();
        return G_SOURCE_REMOVE;
      },
      new std::function<void()>(std::move(fn)),
      [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

}  // namespace window
