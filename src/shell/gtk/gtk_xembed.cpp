// The tray icon of the XEmbed system-tray protocol, for desktops whose panel has no
// status-notifier watcher (tray bars of plain window managers, older panels). GTK's
// GtkStatusIcon is the toolkit's one implementation of it; it is deprecated in favour of
// status-notifier items, which the tray speaks first, so its deprecation is accepted here
// and nowhere else.
#define GDK_DISABLE_DEPRECATION_WARNINGS
#include "shell/gtk/gtk_tray.hpp"

namespace orlu::shell::gtk {

namespace {

MouseButton button_of(guint button) {
  switch (button) {
    case GDK_BUTTON_SECONDARY: return MouseButton::Right;
    case GDK_BUTTON_MIDDLE: return MouseButton::Middle;
    default: return MouseButton::Left;
  }
}

gboolean on_press(GtkStatusIcon*, GdkEventButton* event, gpointer data) {
  auto* tray = static_cast<Tray*>(data);
  if (event->button > 3) return TRUE;
  MouseButton button = button_of(event->button);
  if (event->type == GDK_2BUTTON_PRESS) {
    tray->deliver(TrayEventKind::DoubleClick, button, ButtonState::Down);
    return TRUE;
  }
  if (event->type != GDK_BUTTON_PRESS) return TRUE;
  tray->deliver(TrayEventKind::Click, button, ButtonState::Down);
  if (button == MouseButton::Right || (button == MouseButton::Left && tray->spec.menu_on_left_click))
    tray->popup_menu(reinterpret_cast<GdkEvent*>(event), 0, 0);
  // Handled here: GTK's own activate and popup-menu signals would act a second time.
  return TRUE;
}

gboolean on_release(GtkStatusIcon*, GdkEventButton* event, gpointer data) {
  if (event->button <= 3)
    static_cast<Tray*>(data)->deliver(TrayEventKind::Click, button_of(event->button), ButtonState::Up);
  return TRUE;
}

}  // namespace

XEmbedIcon::XEmbedIcon(Tray& tray) {
  GtkStatusIcon* icon =
      tray.icon ? gtk_status_icon_new_from_pixbuf(tray.icon) : gtk_status_icon_new_from_icon_name("applications-games");
  gtk_status_icon_set_name(icon, tray.shell.config.identifier.c_str());
  gtk_status_icon_set_title(icon, tray.spec.tooltip.c_str());
  gtk_status_icon_set_tooltip_text(icon, tray.spec.tooltip.c_str());
  g_signal_connect(icon, "button-press-event", G_CALLBACK(on_press), &tray);
  g_signal_connect(icon, "button-release-event", G_CALLBACK(on_release), &tray);
  icon_ = G_OBJECT(icon);
}

XEmbedIcon::~XEmbedIcon() {
  // The last reference takes the icon out of the tray host.
  if (icon_) g_object_unref(icon_);
}

std::optional<ScreenRect> XEmbedIcon::area() const {
  GtkStatusIcon* icon = GTK_STATUS_ICON(icon_);
  if (!gtk_status_icon_is_embedded(icon)) return std::nullopt;
  GdkRectangle r{};
  if (!gtk_status_icon_get_geometry(icon, nullptr, &r, nullptr)) return std::nullopt;
  return ScreenRect{r.x, r.y, r.width, r.height};
}

}  // namespace orlu::shell::gtk
