#pragma once
// A scripted elevation runner for tests: each run answers the next queued outcome (exit code
// 0 when nothing is queued), may run a side effect first (a pack "appearing"), and can be
// held open so a test can look at the program while the installer "runs".
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <vector>

#include "platform/elevation.hpp"

namespace orlu::platform {

class FakeElevation : public Elevation {
 public:
  InstallerOutcome run_pack_installer(const PackInstallJob& job) override {
    std::unique_lock lock(mu_);
    jobs_.push_back(job);
    ++running_;
    cv_.notify_all();
    cv_.wait(lock, [this] { return !held_; });
    --running_;
    Step step{InstallerOutcome::exit_code(0), {}, false};
    if (!steps_.empty()) {
      step = std::move(steps_.front());
      steps_.pop_front();
    }
    lock.unlock();
    if (step.side_effect) step.side_effect();
    if (step.fail_worker) throw std::runtime_error("installer worker failed");
    return step.outcome;
  }

  void push(InstallerOutcome outcome, std::function<void()> side_effect = {}) {
    std::lock_guard lock(mu_);
    steps_.push_back({std::move(outcome), std::move(side_effect), false});
  }
  // The next run's worker fails instead of answering.
  void push_worker_failure() {
    std::lock_guard lock(mu_);
    steps_.push_back({InstallerOutcome::exit_code(0), {}, true});
  }
  // While held, runs wait inside the "installer" until released.
  void hold() {
    std::lock_guard lock(mu_);
    held_ = true;
  }
  void release() {
    std::lock_guard lock(mu_);
    held_ = false;
    cv_.notify_all();
  }
  // Waits until `n` runs are inside the installer at once.
  bool wait_running(int n = 1, std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
    std::unique_lock lock(mu_);
    return cv_.wait_for(lock, timeout, [&] { return running_ >= n; });
  }
  std::vector<PackInstallJob> jobs() const {
    std::lock_guard lock(mu_);
    return jobs_;
  }

 private:
  struct Step {
    InstallerOutcome outcome;
    std::function<void()> side_effect;
    bool fail_worker;
  };

  mutable std::mutex mu_;
  std::condition_variable cv_;
  std::deque<Step> steps_;
  std::vector<PackInstallJob> jobs_;
  bool held_ = false;
  int running_ = 0;
};

}  // namespace orlu::platform
