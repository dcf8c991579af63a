#include "platform/curl_loop.hpp"

#include <chrono>
#include <system_error>

namespace orlu::http {

namespace {
constexpr size_t kMaxIdleHandles = 16;
// How long the thread that hands over a transfer drives it itself. Long enough for a
// server on the same machine or network, far too short for anything that stalls.
constexpr std::chrono::milliseconds kCallerBudget{5};
// The loop also wakes when a transfer's own time-out is due or a handle is handed over;
// this only bounds a wait in which nothing at all happens.
constexpr int kIdleWaitMs = 1000;
}  // namespace

CurlLoop::CurlLoop() {
  std::string why;
  curl_ = curl_library(why);
  if (!curl_) return;
  curl_->global_init(CURL_GLOBAL_DEFAULT);
  multi_ = curl_->multi_init();
  if (!multi_) return;
  try {
    thread_ = std::thread([this] { run(); });
  } catch (const std::system_error&) {
    curl_->multi_cleanup(multi_);
    multi_ = nullptr;
  }
}

CurlLoop::~CurlLoop() {
  if (multi_) {
    {
      std::lock_guard lock(mu_);
      stopping_ = true;
    }
    wake_.notify_all();
    curl_->multi_wakeup(multi_);
    thread_.join();
    curl_->multi_cleanup(multi_);
  }
  if (!curl_) return;
  for (CURL* h : idle_) curl_->easy_cleanup(h);
  curl_->global_cleanup();
}

void CurlLoop::add(CURL* easy, Done done) {
  {
    std::unique_lock lock(mu_);
    if (!multi_ || stopping_) {
      lock.unlock();
      // Without a loop every transfer fails at once, as one would without memory.
      finish(done, multi_ ? CURLE_ABORTED_BY_CALLBACK : CURLE_OUT_OF_MEMORY);
      return;
    }
    incoming_.push_back({easy, std::move(done)});
    if (driving_) {
      curl_->multi_wakeup(multi_);
      return;
    }
    driving_ = true;
  }
  // Whatever happens in the drive, the loop's thread can take over afterwards.
  struct Release {
    CurlLoop* loop;
    ~Release() { loop->release(); }
  } release_on_exit{this};
  auto deadline = std::chrono::steady_clock::now() + kCallerBudget;
  for (;;) {
    admit();
    advance();
    // Only the driver starts transfers, so once `easy` has left running_ it has ended.
    if (!running_.count(easy)) break;
    auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    curl_->multi_poll(multi_, nullptr, 0, static_cast<int>(left.count()), nullptr);
  }
}

void CurlLoop::finish(Done& done, CURLcode code) noexcept {
  // A completion must not throw; should one do so anyway, the loop stays whole: the other
  // transfers are still driven and the loop's thread lives on.
  try {
    done(code);
  } catch (...) {}
}

CURL* CurlLoop::take_handle() {
  {
    std::lock_guard lock(mu_);
    if (!idle_.empty()) {
      CURL* h = idle_.back();
      idle_.pop_back();
      return h;
    }
  }
  return curl_ ? curl_->easy_init() : nullptr;
}

void CurlLoop::give_back(CURL* easy) {
  curl_->easy_reset(easy);
  {
    std::lock_guard lock(mu_);
    if (idle_.size() < kMaxIdleHandles) {
      idle_.push_back(easy);
      return;
    }
  }
  curl_->easy_cleanup(easy);
}

void CurlLoop::admit() {
  std::vector<Added> batch;
  {
    std::lock_guard lock(mu_);
    batch.swap(incoming_);
  }
  for (auto& a : batch) {
    if (curl_->multi_add_handle(multi_, a.easy) != CURLM_OK) {
      finish(a.done, CURLE_FAILED_INIT);
      continue;
    }
    running_.emplace(a.easy, std::move(a.done));
  }
}

void CurlLoop::advance() {
  int still_running = 0;
  curl_->multi_perform(multi_, &still_running);
  int left = 0;
  while (CURLMsg* m = curl_->multi_info_read(multi_, &left)) {
    if (m->msg != CURLMSG_DONE) continue;
    // The message is gone once its handle leaves the multi handle.
    CURL* easy = m->easy_handle;
    CURLcode code = m->data.result;
    curl_->multi_remove_handle(multi_, easy);
    auto it = running_.find(easy);
    if (it == running_.end()) continue;
    auto done = std::move(it->second);
    running_.erase(it);
    finish(done, code);
  }
}

void CurlLoop::abort_all() {
  // Nothing waits for a server any more; every transfer still here hears its end once.
  std::vector<Added> batch;
  {
    std::lock_guard lock(mu_);
    batch.swap(incoming_);
  }
  for (auto& a : batch) finish(a.done, CURLE_ABORTED_BY_CALLBACK);
  auto running = std::move(running_);
  running_.clear();
  for (auto& [easy, done] : running) {
    curl_->multi_remove_handle(multi_, easy);
    finish(done, CURLE_ABORTED_BY_CALLBACK);
  }
}

void CurlLoop::release() noexcept {
  // Notified under the lock: once the loop's thread sees the drive free it may end, and the
  // loop with it, so nothing of the loop is touched after the lock is let go.
  std::lock_guard lock(mu_);
  driving_ = false;
  if (!running_.empty() || !incoming_.empty() || stopping_) wake_.notify_all();
}

void CurlLoop::run() {
  for (;;) {
    {
      std::unique_lock lock(mu_);
      wake_.wait(lock, [this] { return !driving_ && (stopping_ || !incoming_.empty() || !running_.empty()); });
      driving_ = true;
      if (stopping_) {
        lock.unlock();
        abort_all();
        return;
      }
    }
    // Whether this thread still holds the drive when it stops is known here alone: once it
    // has let go, a caller may be driving, and stopping is then left to the wait above.
    bool stop = false;
    for (;;) {
      admit();
      advance();
      {
        std::lock_guard lock(mu_);
        if (stopping_) {
          stop = true;
          break;
        }
        if (running_.empty() && incoming_.empty()) {
          driving_ = false;
          break;
        }
      }
      curl_->multi_poll(multi_, nullptr, 0, kIdleWaitMs, nullptr);
    }
    if (stop) {
      abort_all();
      return;
    }
  }
}

}  // namespace orlu::http
