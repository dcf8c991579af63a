/*
 * Refuses both ends of the realtime loop with a not_built error, leaving the RealtimeState
 * argument untouched.
 */
#include "app/commands.hpp"

namespace orlu {
Result<Json> start_realtime(App&, RealtimeState&, const RegionFrac&, const std::optional<std::string>&) {
  return err(not_built("start_realtime"));
}
Result<Json> stop_realtime(RealtimeState&) { return err(not_built("stop_realtime")); }
}  // namespace orlu
