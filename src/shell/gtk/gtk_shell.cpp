// Stand-in until the GTK shell lands: the program starts, runs its setup and exits.
#include "shell/gtk/gtk_shell.hpp"

#include "shell/headless/headless_shell.hpp"

namespace orlu::shell {

std::unique_ptr<Shell> make_gtk_shell(const config::BuiltinConfig& config) {
  return std::make_unique<HeadlessShell>(config);
}

}  // namespace orlu::shell
