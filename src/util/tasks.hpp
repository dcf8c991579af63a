#pragma once
// The asynchronous task runtime: a worker pool for the asynchronous commands and update
// tasks, and a separate blocking pool for long waits on other processes (the OCR-pack
// installer), so that a waiting installer never starves translation requests. Waits on the
// network hold no worker at all: a task starts its request and ends, and the reply comes
// back as a new task (`continuation`).
#include <asio/post.hpp>
#include <asio/steady_timer.hpp>
#include <asio/strand.hpp>
#include <asio/thread_pool.hpp>
#include <asio/executor_work_guard.hpp>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

namespace orlu {

class TaskRuntime {
 public:
  explicit TaskRuntime(unsigned workers = 8, unsigned blocking = 2) : workers_(workers), blocking_(blocking) {}
  TaskRuntime(const TaskRuntime&) = delete;
  TaskRuntime& operator=(const TaskRuntime&) = delete;
  ~TaskRuntime() {
    workers_.join();
    blocking_.join();
  }

  void spawn(std::function<void()> task) { asio::post(workers_, counted(std::move(task))); }
  void spawn_blocking(std::function<void()> task) { asio::post(blocking_, counted(std::move(task))); }
  // Runs tasks on a worker one at a time, in the order given: work that must not overlap
  // itself and whose answers keep the order of the calls.
  void spawn_in_order(std::function<void()> task) { asio::post(in_order_, counted(std::move(task))); }
  // The same, on a line of its own: work of another kind that must never wait behind the
  // first line's, nor hold it up.
  void spawn_in_second_order(std::function<void()> task) { asio::post(second_order_, counted(std::move(task))); }

  // Runs `task` on a worker after `delay` without holding a worker while it waits.
  void spawn_after(std::chrono::milliseconds delay, std::function<void()> task) {
    auto timer = std::make_shared<asio::steady_timer>(workers_.get_executor(), delay);
    timer->async_wait([timer, task = counted(std::move(task))](const std::error_code& ec) mutable {
      if (!ec) task();
    });
  }

  // A callback for work that finishes elsewhere, such as a network reply: called once from
  // any thread, it runs `then` with its value as a task. Until then it counts as pending:
  // wait_idle and the destructor wait for it. Destroyed uncalled, it simply stops counting.
  template <class T>
  std::function<void(T)> continuation(std::function<void(T)> then) {
    auto guard = std::make_shared<Pending>(this);
    auto work = std::make_shared<WorkGuard>(asio::make_work_guard(workers_));
    return [this, guard, work, then = std::move(then)](T value) mutable {
      asio::post(workers_, [guard = std::move(guard), work = std::move(work), then = std::move(then),
                            value = std::move(value)]() mutable { then(std::move(value)); });
    };
  }

  // Blocks until no task is queued, waiting or running; tests use it to observe answers.
  void wait_idle() {
    std::unique_lock lock(mu_);
    idle_.wait(lock, [this] { return pending_ == 0; });
  }

 private:
  // A task that never runs (a cancelled timer) must still leave the count, so the guard
  // lives in the closure, not in its body.
  struct Pending {
    TaskRuntime* rt;
    explicit Pending(TaskRuntime* r) : rt(r) {
      std::lock_guard lock(rt->mu_);
      ++rt->pending_;
    }
    Pending(const Pending&) = delete;
    ~Pending() {
      std::lock_guard lock(rt->mu_);
      if (--rt->pending_ == 0) rt->idle_.notify_all();
    }
  };

  // Keeps the pool's join waiting while a continuation is out.
  using WorkGuard = asio::executor_work_guard<asio::thread_pool::executor_type>;

  std::function<void()> counted(std::function<void()> task) {
    auto guard = std::make_shared<Pending>(this);
    return [guard, task = std::move(task)] { task(); };
  }

  std::mutex mu_;
  std::condition_variable idle_;
  long pending_ = 0;
  asio::thread_pool workers_;
  asio::thread_pool blocking_;
  asio::strand<asio::thread_pool::executor_type> in_order_{asio::make_strand(workers_)};
  asio::strand<asio::thread_pool::executor_type> second_order_{asio::make_strand(workers_)};
};

}  // namespace orlu
