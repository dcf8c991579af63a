#pragma once
// The realtime loop: the player's region captured every interval, and the recogniser run
// only when the text in it may have changed (change.hpp).
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "capture/capture.hpp"
#include "util/geometry.hpp"
#include "util/json.hpp"
#include "util/result.hpp"

namespace orlu {

struct App;
class TargetState;

// 64-bit difference hash, reported in the stats as the distance to the last frame read:
// 8 rows x 9 columns of mean brightness, bit 8r + c set when cell (r, c) is darker than
// cell (r, c + 1).
uint64_t frame_dhash(const CapturedImage& image);

struct RealtimeStats {
  uint64_t poll = 0, skip = 0, ocr = 0;
  uint32_t distance = 0;
  bool changed = false;
};
void to_json(Json& j, const RealtimeStats& s);

struct RealtimeParams {
  RegionFrac region;
  std::optional<std::string> lang;
  std::shared_ptr<std::atomic<bool>> running;
  std::chrono::milliseconds interval{400};
};

// Runs a loop on the application's task runtime, capturing from the window `target`
// remembers, until the flag is cleared or the target is lost; `ended` is called once, when
// it has ended. Returns at once.
void realtime_poll_loop(App& app, TargetState& target, RealtimeParams params, std::function<void()> ended);

class RealtimeState;

// The commands: start replaces the running loop, if any (a region without a pixel on the
// screen is refused with kRegionTooSmall and changes nothing); stop ends it.
Result<Json> start_realtime(App& app, RealtimeState& state, TargetState& target, const RegionFrac& region,
                            const std::optional<std::string>& lang);
Result<Json> stop_realtime(RealtimeState& state);

}  // namespace orlu
