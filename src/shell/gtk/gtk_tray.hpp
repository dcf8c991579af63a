#pragma once
// The tray icon with its menu, as a status-notifier item.
#include <map>

#include "shell/gtk/gtk_internal.hpp"

namespace orlu::shell::gtk {

struct Tray {
  explicit Tray(GtkShell::Impl& shell) : shell(shell) {}
  ~Tray();

  // GTK thread.
  Outcome create(TraySpec spec);
  Outcome activate(const std::string& id);

  GtkShell::Impl& shell;
  TraySpec spec;
  GObject* indicator = nullptr;
  GtkWidget* menu = nullptr;
  std::map<std::string, GtkWidget*> items;
};

}  // namespace orlu::shell::gtk
