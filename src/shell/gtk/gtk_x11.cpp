/*
 * Answers X11 questions about a GdkWindow, falling back to 0 or GDK_CURRENT_TIME when it is null
 * or belongs to another backend.
 */
#include "shell/gtk/gtk_x11.hpp"

#include <gdk/gdkx.h>

namespace orlu::shell::gtk {

bool is_x11_window(GdkWindow* window) { return window && GDK_IS_X11_WINDOW(window); }

uint64_t x11_window_id(GdkWindow* window) { return is_x11_window(window) ? GDK_WINDOW_XID(window) : 0; }

uint32_t x11_server_time(GdkWindow* window) {
  return is_x11_window(window) ? gdk_x11_get_server_time(window) : GDK_CURRENT_TIME;
}

}  // namespace orlu::shell::gtk
