/*
 * Polls the cursor and decides whether the overlay takes mouse input or lets it through. Each
 * cycle turns the cursor into overlay-relative coordinates and tests them against the shared
 * regions; only a change reaches the window and the event.
 */
#include "app/click_through.hpp"

#include <chrono>
#include <thread>

#include "config/event_names.hpp"
#include "core/app.hpp"
#include "platform/system.hpp"
#include "shell/shell.hpp"

namespace orlu {

std::optional<bool> ClickThroughWatcher::cycle() {
  shell::Window* overlay = app_.shell.window("overlay");
  if (!overlay || !app_.platform.system) return std::nullopt;
  auto cursor = app_.platform.system->cursor_pos();
  if (!cursor) return std::nullopt;
  auto pos = overlay->outer_position();
  if (!pos) return std::nullopt;
  // A cursor left of the overlay gives a negative value: 90 - 100 = -10.
  double px = static_cast<double>(static_cast<int32_t>(cursor->x - pos->x));
  double py = static_cast<double>(static_cast<int32_t>(cursor->y - pos->y));
  bool pass = regions_.passes_through(px, py);
  // The first cycle has no earlier value, so its result is applied either way.
  if (last_ && *last_ == pass) return std::nullopt;
  (void)overlay->set_ignore_cursor_events(pass);
  (void)app_.shell.emit(events::kClickThroughChanged, Json(pass));
  last_ = pass;
  return pass;
}

void click_through_watcher(App& app, const Regions& regions, const std::atomic<bool>* stop) {
  ClickThroughWatcher watcher(app, regions);
  while (!stop || !stop->load()) {
    std::this_thread::sleep_for(std::chrono::milliseconds(16));
    watcher.cycle();
  }
}

}  // namespace orlu
