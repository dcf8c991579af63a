#pragma once
// Global hotkeys: passive key grabs on the root window, delivered through a filter on the
// GDK event stream.
#include <vector>

#include "shell/gtk/gtk_internal.hpp"

namespace orlu::shell::gtk {

struct Hotkeys {
  explicit Hotkeys(GtkShell::Impl& shell) : shell(shell) {}
  ~Hotkeys();

  // GTK thread. Fails when another client holds the key or the key is unknown.
  Outcome add(const Shortcut& shortcut);

  struct Grab {
    unsigned keycode;
    unsigned modifiers;
    Shortcut shortcut;
  };
  GtkShell::Impl& shell;
  std::vector<Grab> grabs;
  unsigned numlock_mask = 0;
  bool filtering = false;
};

}  // namespace orlu::shell::gtk
