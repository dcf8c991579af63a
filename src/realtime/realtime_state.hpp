#pragma once
#include <atomic>
#include <memory>
#include <mutex>

namespace orlu {

// The running flag of the current realtime loop, if any; replacing it stops the old loop.
class RealtimeState {
 public:
  std::mutex mu;
  std::shared_ptr<std::atomic<bool>> running;
};

}  // namespace orlu
