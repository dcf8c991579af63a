#pragma once
// The few X11 facts the shell needs, kept apart so that Xlib's macros stay in their files.
#include <gtk/gtk.h>

#include <cstdint>

namespace orlu::shell::gtk {

bool is_x11_window(GdkWindow* window);
uint64_t x11_window_id(GdkWindow* window);
// The X server's current time, for focus requests that the window manager honours.
uint32_t x11_server_time(GdkWindow* window);

}  // namespace orlu::shell::gtk
