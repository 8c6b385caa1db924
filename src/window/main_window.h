// The shell's one window, for the dialogs that open over it. Main thread only.
#pragma once

#include <gtk/gtk.h>

namespace window::gtk {

// nullptr before the shell runs and after its window is gone.
GtkWindow* main_window();
void set_main_window(GtkWindow* window);

}  // namespace window::gtk
