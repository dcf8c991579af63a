// The network loop stopping at the one bad moment: its own thread has just let go of the drive,
// and a caller has taken it up for a transfer of its own. The moment is a few instructions
// wide, so this program steers the threads there: it stands in for the mutex lock and for the
// multi-handle calls the loop makes (the loop is linked into this program, so its calls come
// here first), holds each thread at the step it must be at, and records whether two threads
// ever work on the multi handle at once. Everything here passes straight through unless a
// test has armed it.
#include <curl/curl.h>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "support/http_server.hpp"
#include "platform/curl_loop.hpp"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

pid_t this_thread_id() { return static_cast<pid_t>(syscall(SYS_gettid)); }

// Waits for `flag` without taking any lock (every lock of this program comes through here).
bool wait_for(const std::atomic<bool>& flag, std::chrono::milliseconds limit) {
  for (auto until = Clock::now() + limit; !flag.load(); std::this_thread::yield())
    if (Clock::now() > until) return false;
  return true;
}

struct Steering {
  std::atomic<bool> armed{false};
  std::atomic<pid_t> loop_thread{0};
  std::atomic<pid_t> caller{0};
  std::atomic<pid_t> stopper{0};
  std::atomic<int> loop_locks{0};           // the loop thread's locks since it was armed
  std::atomic<bool> loop_let_go{false};     // it has let go of the drive and wants the lock again
  std::atomic<bool> caller_driving{false};  // the caller has taken the drive
  std::atomic<bool> caller_waiting{false};  // ... and is inside a wait on the multi handle
  std::atomic<bool> stopped{false};         // the stopping flag is set
  std::atomic<bool> loop_touched{false};    // the loop thread worked on the multi handle afterwards
  std::atomic<bool> caller_done{false};
  std::atomic<int> inside{0};  // threads inside a multi-handle call now
  std::atomic<int> overlaps{0};
};
Steering steer;

template <typename F>
F real(const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}
using MutexCall = int (*)(pthread_mutex_t*);
// Looked up at the first call: locks are taken before this program's own set-up runs.
MutexCall libc_mutex(const char* name, std::atomic<MutexCall>& slot) {
  MutexCall f = slot.load();
  if (!f) {
    f = reinterpret_cast<MutexCall>(dlsym(RTLD_NEXT, name));
    slot = f;
  }
  return f;
}
std::atomic<MutexCall> libc_lock{nullptr}, libc_unlock{nullptr};

const auto real_poll = real<CURLMcode (*)(CURLM*, curl_waitfd[], unsigned, int, int*)>("curl_multi_poll");
const auto real_perform = real<CURLMcode (*)(CURLM*, int*)>("curl_multi_perform");
const auto real_add = real<CURLMcode (*)(CURLM*, CURL*)>("curl_multi_add_handle");
const auto real_remove = real<CURLMcode (*)(CURLM*, CURL*)>("curl_multi_remove_handle");

// Counts the threads at work on the multi handle; the loop thread's first call after the
// stop is where a second driver would show.
struct Inside {
  Inside() {
    if (steer.inside.fetch_add(1) > 0) steer.overlaps.fetch_add(1);
    if (steer.armed && steer.stopped && this_thread_id() == steer.loop_thread) {
      steer.loop_touched = true;
      // Let the caller end its drive before this thread goes on, so that the run ends
      // tidily even where both drive.
      if (steer.inside.load() > 1) {
        steer.inside.fetch_sub(1);
        wait_for(steer.caller_done, 2000ms);
        steer.inside.fetch_add(1);
      }
    }
  }
  ~Inside() { steer.inside.fetch_sub(1); }
};

}  // namespace

extern "C" {

int pthread_mutex_lock(pthread_mutex_t* m) noexcept {
  if (steer.armed && this_thread_id() == steer.loop_thread) {
    // The second lock after the loop thread ended its transfer: the first let go of the
    // drive, this one decides what to do next. Hold it until a caller drives, is waiting on
    // the server, and the loop has been told to stop.
    if (steer.loop_locks.fetch_add(1) == 1) {
      steer.loop_let_go = true;
      wait_for(steer.caller_waiting, 2000ms);
      wait_for(steer.stopped, 2000ms);
    }
  }
  return libc_mutex("pthread_mutex_lock", libc_lock)(m);
}

int pthread_mutex_unlock(pthread_mutex_t* m) noexcept {
  int rc = libc_mutex("pthread_mutex_unlock", libc_unlock)(m);
  if (steer.armed) {
    pid_t self = this_thread_id();
    if (self == steer.caller) steer.caller_driving = true;
    if (self == steer.stopper && steer.caller_driving) steer.stopped = true;
  }
  return rc;
}

CURLMcode curl_multi_poll(CURLM* multi, curl_waitfd extra[], unsigned n, int timeout_ms, int* ret) {
  Inside in;
  CURLMcode rc = real_poll(multi, extra, n, timeout_ms, ret);
  if (steer.armed && this_thread_id() == steer.caller) {
    // Stay in the wait until the loop thread has had its chance to touch the handle.
    steer.caller_waiting = true;
    wait_for(steer.loop_touched, 300ms);
  }
  return rc;
}

CURLMcode curl_multi_perform(CURLM* multi, int* running) {
  Inside in;
  return real_perform(multi, running);
}

CURLMcode curl_multi_add_handle(CURLM* multi, CURL* easy) {
  Inside in;
  return real_add(multi, easy);
}

CURLMcode curl_multi_remove_handle(CURLM* multi, CURL* easy) {
  Inside in;
  return real_remove(multi, easy);
}

}  // extern "C"

namespace orlu {
namespace {

TEST(CurlLoopStop, ALoopStoppedWhileACallerDrivesLeavesTheDriveToTheCaller) {
  ASSERT_TRUE(real_poll && real_perform && real_add && real_remove);
  test::LocalHttpServer s;
  s.Get("/slow", [](const httplib::Request&, httplib::Response& res) {
    std::this_thread::sleep_for(300ms);
    res.set_content("s", "text/plain");
  });
  s.start();
  std::string slow = s.url() + "/slow";
  curl_global_init(CURL_GLOBAL_DEFAULT);

  auto loop = std::make_unique<http::CurlLoop>();
  CURL* first = loop->take_handle();
  CURL* second = loop->take_handle();
  for (CURL* h : {first, second}) {
    curl_easy_setopt(h, CURLOPT_URL, slow.c_str());
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(
        h, CURLOPT_WRITEFUNCTION, +[](char*, size_t a, size_t b, void*) { return a * b; });
  }
  std::atomic<int> first_done{0}, second_done{0};
  const pid_t main_thread = this_thread_id();
  steer.stopper = main_thread;

  // The first transfer outlasts the caller's own few milliseconds, so it ends on the loop's
  // thread, which then lets go of the drive.
  loop->add(first, [&](CURLcode) {
    if (this_thread_id() != main_thread) {
      steer.loop_thread = this_thread_id();
      steer.armed = true;
    }
    ++first_done;
  });
  ASSERT_TRUE(wait_for(steer.loop_let_go, 5000ms)) << "the first transfer did not end on the loop's thread";

  std::thread caller([&] {
    steer.caller = this_thread_id();
    loop->add(second, [&](CURLcode) { ++second_done; });
    steer.caller_done = true;
  });
  ASSERT_TRUE(wait_for(steer.caller_driving, 5000ms));
  loop.reset();
  caller.join();
  steer.armed = false;

  EXPECT_EQ(steer.overlaps.load(), 0) << "two threads drove the multi handle at once";
  EXPECT_EQ(first_done.load(), 1);
  EXPECT_EQ(second_done.load(), 1);
  curl_easy_cleanup(first);
  curl_easy_cleanup(second);
  curl_global_cleanup();
}

}  // namespace
}  // namespace orlu
