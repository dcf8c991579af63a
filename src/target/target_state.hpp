#pragma once
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

namespace orlu {

// The game window chosen under the player's rectangle.
struct RememberedTarget {
  uint64_t window = 0;
  uint32_t pid = 0;
};

class TargetState {
 public:
  std::optional<RememberedTarget> get() const {
    std::lock_guard lock(mu_);
    return remembered_;
  }
  void set(std::optional<RememberedTarget> t) {
    std::lock_guard lock(mu_);
    remembered_ = t;
  }

  // The state word of the last "[target] state=" line, so that a run of captures with
  // the same outcome writes one line. Its lock is held while the line is written.
  std::mutex state_line_mu;
  std::string last_logged_state;

 private:
  mutable std::mutex mu_;
  std::optional<RememberedTarget> remembered_;
};

}  // namespace orlu
