/*
 * Turns shortcuts into passive key grabs on the X root window and calls the shell's handler on
 * press and release. add() checks key and modifiers, grabs them and records them in grabs, where
 * filter() then looks up incoming key events. Both keep modifiers as X mask bits without the lock
 * keys, so that they compare equal.
 */
#include "shell/gtk/gtk_hotkeys.hpp"

// Xlib last: its macros (None, Status, Bool...) must not meet the headers above.
#include <gdk/gdkx.h>

namespace orlu::shell::gtk {

namespace {

constexpr unsigned kModifierBits = ShiftMask | ControlMask | Mod1Mask | Mod4Mask;

unsigned x_modifiers(uint32_t mods) {
  unsigned m = 0;
  if (mods & ModShift) m |= ShiftMask;
  if (mods & ModControl) m |= ControlMask;
  if (mods & ModAlt) m |= Mod1Mask;
  if (mods & ModSuper) m |= Mod4Mask;
  return m;
}

uint32_t shell_modifiers(unsigned m) {
  uint32_t mods = 0;
  if (m & ShiftMask) mods |= ModShift;
  if (m & ControlMask) mods |= ModControl;
  if (m & Mod1Mask) mods |= ModAlt;
  if (m & Mod4Mask) mods |= ModSuper;
  return mods;
}

unsigned find_numlock_mask(Display* dpy) {
  unsigned mask = 0;
  KeyCode numlock = XKeysymToKeycode(dpy, XK_Num_Lock);
  XModifierKeymap* map = XGetModifierMapping(dpy);
  if (!map) return 0;
  // The row number is the modifier bit: Num Lock in row 4 gives 1 << 4 = 0x10, Mod2Mask. Unused
  // slots hold 0, so a missing key (keycode 0) must not be searched for.
  for (int mod = 0; mod < 8 && numlock; ++mod)
    for (int k = 0; k < map->max_keypermod; ++k)
      if (map->modifiermap[mod * map->max_keypermod + k] == numlock) mask = 1u << mod;
  XFreeModifiermap(map);
  return mask;
}

GdkFilterReturn filter(GdkXEvent* native, GdkEvent*, gpointer data) {
  auto* hk = static_cast<Hotkeys*>(data);
  auto* xe = static_cast<XEvent*>(native);
  if (xe->type != KeyPress && xe->type != KeyRelease) return GDK_FILTER_CONTINUE;
  Display* dpy = xe->xkey.display;
  if (xe->xkey.window != DefaultRootWindow(dpy)) return GDK_FILTER_CONTINUE;
  // NumLock and CapsLock do not make a different shortcut.
  unsigned mods = xe->xkey.state & kModifierBits & ~(LockMask | hk->numlock_mask);
  for (const auto& g : hk->grabs) {
    if (g.keycode != xe->xkey.keycode || g.modifiers != mods) continue;
    ShortcutHandler handler;
    {
      // Copied under the lock but called after it, so a handler that sets a new one does not
      // deadlock.
      std::lock_guard lock(hk->shell.shortcut_mu);
      handler = hk->shell.shortcut_handler;
    }
    if (handler) handler(g.shortcut, xe->type == KeyPress ? ShortcutState::Pressed : ShortcutState::Released);
    return GDK_FILTER_REMOVE;
  }
  return GDK_FILTER_CONTINUE;
}

}  // namespace

Hotkeys::~Hotkeys() {
  if (filtering) gdk_window_remove_filter(nullptr, filter, this);
}

Outcome Hotkeys::add(const Shortcut& s) {
  GdkDisplay* gdisplay = gdk_display_get_default();
  if (!gdisplay || !GDK_IS_X11_DISPLAY(gdisplay)) return err("global shortcuts need an X11 display");
  Display* dpy = GDK_DISPLAY_XDISPLAY(gdisplay);
  KeySym sym = XStringToKeysym(s.key.c_str());
  if (sym == NoSymbol) return err("unknown key " + s.key);
  KeyCode code = XKeysymToKeycode(dpy, sym);
  if (!code) return err("key " + s.key + " is not on the keyboard");
  if (!numlock_mask) numlock_mask = find_numlock_mask(dpy);
  unsigned mods = x_modifiers(s.modifiers);
  // A bit x_modifiers() does not know is lost on the way there and back, so the shortcut is
  // refused.
  if (shell_modifiers(mods) != s.modifiers) return err("unsupported modifiers for " + s.key);

  ::Window root = DefaultRootWindow(dpy);
  // X compares a grab's modifiers exactly, so Control alone would not fire with CapsLock on; each
  // lock combination needs its own grab.
  const unsigned variants[] = {0, LockMask, numlock_mask, numlock_mask | LockMask};
  // Another client's grab answers BadAccess; Xlib's default handler would end the process.
  gdk_x11_display_error_trap_push(gdisplay);
  for (unsigned v : variants) XGrabKey(dpy, code, mods | v, root, False, GrabModeAsync, GrabModeAsync);
  int error = gdk_x11_display_error_trap_pop(gdisplay);
  if (error) {
    gdk_x11_display_error_trap_push(gdisplay);
    // Some of the variants may have been granted before one failed; releasing them leaves no
    // half-registered key.
    for (unsigned v : variants) XUngrabKey(dpy, code, mods | v, root);
    gdk_x11_display_error_trap_pop_ignored(gdisplay);
    if (error == BadAccess) return err("HotKey already registered: " + s.key);
    return err("failed to register hotkey " + s.key + " (X error " + std::to_string(error) + ")");
  }
  if (!filtering) {
    gdk_window_add_filter(nullptr, filter, this);
    filtering = true;
  }
  grabs.push_back({code, mods, s});
  return {};
}

}  // namespace orlu::shell::gtk
