#include "window/window_icon.h"

#include <cstdint>

namespace window::gtk {
namespace {

constexpr int kIconSize = 32;
constexpr std::uint8_t kIconPixels[kIconSize * kIconSize * 4] = {
#include "window/window_icon_pixels.inc"
};

}  // namespace

void set_default_window_icon() {
  // The pixels are static: the pixbuf borrows them and frees nothing.
  GdkPixbuf* icon = gdk_pixbuf_new_from_data(kIconPixels, GDK_COLORSPACE_RGB, TRUE, 8, kIconSize, kIconSize,
                                             kIconSize * 4, nullptr, nullptr);
  gtk_window_set_default_icon(icon);
  g_object_unref(icon);
}

}  // namespace window::gtk
