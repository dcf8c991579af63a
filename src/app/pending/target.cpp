/*
 * Refuses to remember a target with a not_built error; the DPI log call does nothing.
 */
#include "app/commands.hpp"

namespace orlu {
Result<Json> remember_target(App&, TargetState&, const RegionFrac&) { return err(not_built("remember_target")); }
void log_dpi_awareness(App&) {}
}  // namespace orlu
