/*
 * Rejects the page's update check, fails registration with an error, and does nothing at start-up.
 */
#include "app/commands.hpp"

namespace orlu {
void check_for_update_task(App&, shell::PageCall call) { call.reject(not_built("check_for_update")); }
Outcome register_updater(App&) { return err("updater not built"); }
void startup_update_check(App&) {}
}  // namespace orlu
