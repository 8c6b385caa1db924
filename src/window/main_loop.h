// The window's main loop as the rest of the window code reaches it from any
// thread. Toolkit and web engine objects are touched on the main thread only.
#pragma once

#include <functional>

namespace window {

// Takes the calling thread as the main loop's. Called once, before the loop
// runs.
void adopt_main_thread();

// Runs `fn` on the main thread: at once when called there, else queued to the
// main loop. Work queued after the loop has ended never runs, so a worker that
// answers late never runs it on its own thread.
void on_main_loop(std::function<void()> fn);

}  // namespace window
