#pragma once
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace orlu {

// The running flag of the current realtime loop, if any; replacing it stops the old loop.
class RealtimeState {
 public:
  std::mutex mu;
  std::shared_ptr<std::atomic<bool>> running;

  // Pause between two captures of a loop.
  std::chrono::milliseconds interval{400};

  // Loops run on the task runtime; whoever owns what they use (the program at its end,
  // tests) can wait here until every loop has ended.
  void loop_started() {
    std::lock_guard lock(live_mu_);
    ++live_;
  }
  void loop_ended() {
    std::lock_guard lock(live_mu_);
    if (--live_ == 0) live_cv_.notify_all();
  }
  bool wait_loops_ended(std::chrono::milliseconds timeout) {
    std::unique_lock lock(live_mu_);
    return live_cv_.wait_for(lock, timeout, [this] { return live_ == 0; });
  }

 private:
  std::mutex live_mu_;
  std::condition_variable live_cv_;
  int live_ = 0;
};

}  // namespace orlu
