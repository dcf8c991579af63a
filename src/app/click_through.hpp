#pragma once
// The overlay's interactive rectangles and the watcher that lets mouse input pass through
// the overlay everywhere else.
#include <atomic>
#include <mutex>
#include <optional>
#include <vector>

#include "util/geometry.hpp"

namespace orlu {

struct App;

class Regions {
 public:
  void replace(std::vector<RegionInput> list) {
    std::lock_guard lock(mu_);
    list_ = std::move(list);
  }
  // true when no rectangle holds the point (mouse input passes through).
  bool passes_through(double px, double py) const {
    std::lock_guard lock(mu_);
    for (const auto& r : list_)
      if (r.contains(px, py)) return false;
    return true;
  }
  std::vector<RegionInput> snapshot() const {
    std::lock_guard lock(mu_);
    return list_;
  }

 private:
  mutable std::mutex mu_;
  std::vector<RegionInput> list_;
};

// One watcher cycle without the sleep; keeps the last applied value between calls.
class ClickThroughWatcher {
 public:
  ClickThroughWatcher(App& app, const Regions& regions) : app_(app), regions_(regions) {}
  // Answers the value applied in this cycle, nothing when the cycle changed nothing.
  std::optional<bool> cycle();

 private:
  App& app_;
  const Regions& regions_;
  std::optional<bool> last_;
};

// Thread body: a cycle every 16 ms until `stop` (never set in the program) turns true.
void click_through_watcher(App& app, const Regions& regions, const std::atomic<bool>* stop = nullptr);

}  // namespace orlu
