#include "realtime/realtime.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <chrono>
#include <functional>
#include <memory>
#include <utility>

#include "config/event_names.hpp"
#include "config/wire.hpp"
#include "core/app.hpp"
#include "realtime/loop.hpp"
#include "realtime/realtime_state.hpp"
#include "shell/shell.hpp"
#include "util/tasks.hpp"

namespace orlu {

uint64_t frame_dhash(const CapturedImage& image) {
  const int64_t W = image.width, H = image.height;
  if (W <= 0 || H <= 0 || image.data.size() < static_cast<size_t>(W * H * 4)) return 0;
  uint64_t sum[8][9] = {};
  uint64_t count[8][9] = {};
  // Column cells depend only on x: work them out once per frame rather than per pixel.
  std::vector<uint8_t> col(static_cast<size_t>(W));
  for (int64_t x = 0; x < W; ++x) col[x] = static_cast<uint8_t>(x * 9 / W);
  const uint8_t* p = image.data.data();
  for (int64_t y = 0; y < H; ++y) {
    auto r = static_cast<size_t>(y * 8 / H);
    uint64_t* srow = sum[r];
    uint64_t* crow = count[r];
    for (int64_t x = 0; x < W; ++x, p += 4) {
      uint32_t lum = (19u * p[0] + 183u * p[1] + 54u * p[2]) >> 8;
      srow[col[x]] += lum;
      ++crow[col[x]];
    }
  }
  uint64_t hash = 0;
  for (int r = 0; r < 8; ++r) {
    for (int c = 0; c < 8; ++c) {
      uint64_t a = count[r][c] ? sum[r][c] / count[r][c] : 0;
      uint64_t b = count[r][c + 1] ? sum[r][c + 1] / count[r][c + 1] : 0;
      if (a < b) hash |= uint64_t{1} << (8 * r + c);
    }
  }
  return hash;
}

void to_json(Json& j, const RealtimeStats& s) {
  j = Json{{"poll", s.poll}, {"skip", s.skip}, {"ocr", s.ocr}, {"distance", s.distance}, {"changed", s.changed}};
}

namespace {

using Clock = std::chrono::steady_clock;

// One loop on the task runtime: each cycle is a task that captures a frame, hands it to the
// loop and books the next cycle on a timer, so no thread waits between two frames and none
// is left behind when the loop ends.
class LoopRunner : public std::enable_shared_from_this<LoopRunner> {
 public:
  LoopRunner(App& app, TargetState& target, RealtimeParams params, std::function<void()> ended)
      : app_(app),
        target_(target),
        params_(std::move(params)),
        ended_(std::move(ended)),
        loop_(app, params_.lang, params_.interval),
        // Between two frames the loop always pauses a little, so that the recognizer never
        // runs back to back.
        least_pause_(std::min<std::chrono::milliseconds>(std::chrono::milliseconds(60), params_.interval)) {}

  // The next cycle runs at `due`, and never right after the one before.
  void book(Clock::time_point due) {
    if (!params_.running->load()) return end();
    auto now = Clock::now();
    auto delay = std::chrono::ceil<std::chrono::milliseconds>(std::max(due, now + least_pause_) - now);
    app_.tasks.spawn_after(delay, [self = shared_from_this()] { self->cycle(); });
  }

  void book_first() { book(loop_.next_due()); }

 private:
  void cycle() {
    if (!params_.running->load()) return end();
    const auto started = Clock::now();
    // Nothing captured: the next try comes an interval after this one began.
    if (!app_.shell.window("overlay")) return book(started + params_.interval);
    auto frame = capture_target_region(app_.platform.desktop, target_, app_.log, params_.region);
    if (!frame) {
      auto kind = error_kind_of(frame.error());
      if (kind == ErrorKind::TargetLost || kind == ErrorKind::CannotRender) {
        (void)app_.shell.emit(events::kTargetLost, frame.error());
        return end();
      }
      // A region without pixels: nothing to watch until the player marks another.
      return book(started + params_.interval);
    }
    (void)loop_.tick(*frame, started);
    book(loop_.next_due());
  }

  void end() {
    if (ended_) std::exchange(ended_, nullptr)();
  }

  App& app_;
  TargetState& target_;
  RealtimeParams params_;
  std::function<void()> ended_;
  RealtimeLoop loop_;
  std::chrono::milliseconds least_pause_;
};

}  // namespace

void realtime_poll_loop(App& app, TargetState& target, RealtimeParams params, std::function<void()> ended) {
  std::make_shared<LoopRunner>(app, target, std::move(params), std::move(ended))->book_first();
}

Result<Json> start_realtime(App& app, RealtimeState& state, TargetState& target, const RegionFrac& region,
                            const std::optional<std::string>& lang) {
  // A region no capture could read would leave a loop idling unseen; it is refused before
  // anything changes, and a loop already running goes on.
  if (auto ok = check_capture_region(app.platform.desktop, region); !ok) return err(ok.error());
  auto flag = std::make_shared<std::atomic<bool>>(true);
  {
    std::lock_guard lock(state.mu);
    if (state.running) state.running->store(false);
    state.running = flag;
  }
  RealtimeParams params{region, lang, flag, state.interval};
  RealtimeState* owner = &state;
  state.loop_started();
  try {
    realtime_poll_loop(app, target, std::move(params), [owner] { owner->loop_ended(); });
  } catch (const std::exception& e) {
    // No loop runs: leave no flag behind that claims one does.
    state.loop_ended();
    {
      std::lock_guard lock(state.mu);
      if (state.running == flag) state.running.reset();
    }
    append_log_line(app, std::string("[realtime] could not start the loop: ") + e.what());
  }
  return Json(nullptr);
}

Result<Json> stop_realtime(RealtimeState& state) {
  std::lock_guard lock(state.mu);
  if (state.running) {
    state.running->store(false);
    state.running.reset();
  }
  return Json(nullptr);
}

}  // namespace orlu
