#include "util/curl_loop.hpp"

#include <system_error>

namespace orlu::http {

namespace {
constexpr size_t kMaxIdleHandles = 16;
// The loop also wakes when a transfer's own time-out is due or a handle is handed over;
// this only bounds a wait in which nothing at all happens.
constexpr int kIdleWaitMs = 1000;
}  // namespace

CurlLoop::CurlLoop() {
  curl_global_init(CURL_GLOBAL_DEFAULT);
  multi_ = curl_multi_init();
  if (!multi_) return;
  try {
    thread_ = std::thread([this] { run(); });
  } catch (const std::system_error&) {
    curl_multi_cleanup(multi_);
    multi_ = nullptr;
  }
}

CurlLoop::~CurlLoop() {
  if (multi_) {
    {
      std::lock_guard lock(mu_);
      stopping_ = true;
    }
    curl_multi_wakeup(multi_);
    thread_.join();
    curl_multi_cleanup(multi_);
  }
  for (CURL* h : idle_) curl_easy_cleanup(h);
  curl_global_cleanup();
}

void CurlLoop::add(CURL* easy, std::function<void(CURLcode)> done) {
  {
    std::lock_guard lock(mu_);
    if (multi_ && !stopping_) {
      incoming_.push_back({easy, std::move(done)});
      curl_multi_wakeup(multi_);
      return;
    }
  }
  // Without a loop every transfer fails at once, as one would without memory.
  done(multi_ ? CURLE_ABORTED_BY_CALLBACK : CURLE_OUT_OF_MEMORY);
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
  return curl_easy_init();
}

void CurlLoop::give_back(CURL* easy) {
  curl_easy_reset(easy);
  {
    std::lock_guard lock(mu_);
    if (idle_.size() < kMaxIdleHandles) {
      idle_.push_back(easy);
      return;
    }
  }
  curl_easy_cleanup(easy);
}

void CurlLoop::run() {
  std::vector<Added> batch;
  for (;;) {
    bool stop = false;
    {
      std::lock_guard lock(mu_);
      batch.swap(incoming_);
      stop = stopping_;
    }
    if (stop) {
      // Nothing waits for a server any more; every transfer still here hears its end once.
      for (auto& a : batch) a.done(CURLE_ABORTED_BY_CALLBACK);
      auto running = std::move(running_);
      running_.clear();
      for (auto& [easy, done] : running) {
        curl_multi_remove_handle(multi_, easy);
        done(CURLE_ABORTED_BY_CALLBACK);
      }
      return;
    }
    for (auto& a : batch) {
      if (curl_multi_add_handle(multi_, a.easy) != CURLM_OK) {
        a.done(CURLE_FAILED_INIT);
        continue;
      }
      running_.emplace(a.easy, std::move(a.done));
    }
    batch.clear();

    int still_running = 0;
    curl_multi_perform(multi_, &still_running);
    int left = 0;
    while (CURLMsg* m = curl_multi_info_read(multi_, &left)) {
      if (m->msg != CURLMSG_DONE) continue;
      // The message is gone once its handle leaves the multi handle.
      CURL* easy = m->easy_handle;
      CURLcode code = m->data.result;
      curl_multi_remove_handle(multi_, easy);
      auto it = running_.find(easy);
      if (it == running_.end()) continue;
      auto done = std::move(it->second);
      running_.erase(it);
      done(code);
    }
    curl_multi_poll(multi_, nullptr, 0, kIdleWaitMs, nullptr);
  }
}

}  // namespace orlu::http
