// The program's own icon for its windows. Main thread only.
#pragma once

#include <gtk/gtk.h>

namespace window::gtk {

// Makes the 32 by 32 program icon the default of every window opened after
// this call, dialogs included.
void set_default_window_icon();

}  // namespace window::gtk
