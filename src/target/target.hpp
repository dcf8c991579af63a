#pragma once
// Choosing the game window under the player's rectangle, and checking later that it is
// still there. The overlay lies over the game, so the walk must see through the program's
// own windows and everything else that cannot be the game.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/log.hpp"
#include "platform/desktop.hpp"
#include "target/target_state.hpp"
#include "util/geometry.hpp"
#include "util/json.hpp"
#include "util/result.hpp"

namespace orlu {

// One top-level window that contains the point, with what the reject tests look at.
struct TargetCandidate {
  std::string exe;         // lower-case executable file name, or empty
  std::string class_name;  // empty when unreadable
  platform::WindowId window = 0;
  std::optional<platform::WindowId> owner;
  int32_t x = 0, y = 0, w = 0, h = 0;
  uint32_t pid = 0;
  uint32_t ex_style = 0;
  bool enabled = true;
};

struct TargetStatus {
  bool found = false;
  std::string state;
};
void to_json(Json& j, const TargetStatus& s);

// Why a candidate cannot be the game, tested in a fixed order; nothing when it passes
// every test but the render probe.
std::optional<std::string> reject_reason(const TargetCandidate& c, const std::string& own_exe);

// The patch of up to 200 x 200 pixels around the point that the probe captures, kept
// inside the window; screen pixels.
struct ProbePatch {
  int32_t x = 0, y = 0, w = 0, h = 0;
};
ProbePatch probe_patch(const TargetCandidate& c, int32_t px, int32_t py);

// true when at least half of the pixels have a colour channel above 8.
bool mostly_lit(const uint8_t* bgra, size_t pixel_count);

// Captures the patch around the point from the candidate alone and tells whether the
// window draws something there.
bool render_probe(platform::Desktop& desktop, const TargetCandidate& c, int32_t px, int32_t py);

struct TargetChoice {
  std::optional<TargetCandidate> chosen;
  std::string reason;  // "no_candidate" or "cannot_render" when nothing was chosen
};

// Walks the top-level windows under the point from the top down and chooses the first
// that can be the game. Writes one log line. Without a desktop nothing is under the point.
TargetChoice find_target_at(platform::Desktop* desktop, Log& log, int32_t x, int32_t y);

// The lower-case file name of the process's executable, or empty.
std::string process_exe_name(platform::Desktop& desktop, uint32_t pid);

// Whether the remembered window still exists, shows, belongs to the same process and
// contains the point.
bool target_still_valid(platform::Desktop& desktop, const RememberedTarget& t, int32_t x, int32_t y);

// Writes "[target] state=..." when the state word differs from the last one written.
TargetStatus log_target_state(TargetState& state, Log& log, const TargetStatus& status);

// "true", "false" or "none": whether the region lies within the window rectangle, for
// the information line after a window was chosen.
std::string region_fits_window(const RegionFrac& region, int32_t screen_w, int32_t screen_h, const TargetCandidate& c);

// The remember_target command: chooses the game window under the region's centre.
Result<Json> remember_target(platform::Desktop* desktop, Log& log, TargetState& state, const RegionFrac& region);

// Logs the DPI line at start-up.
void log_dpi_awareness(platform::Desktop* desktop, Log& log);

}  // namespace orlu
