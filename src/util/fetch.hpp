#pragma once
// A network request made from a task. An answer that arrives while the request is being
// started (a near server, or a request refused before sending) is handled right there, on
// the task's own thread; any later one by a new task of the same runtime. The wait in
// between holds no worker.
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include "util/http.hpp"
#include "util/tasks.hpp"

namespace orlu {

inline void fetch(TaskRuntime& tasks, http::Client& client, http::Request request,
                  std::function<void(http::Reply)> then) {
  struct Start {
    std::mutex mu;
    bool starting = true;
    std::optional<http::Reply> early;
  };
  auto start = std::make_shared<Start>();
  auto shared_then = std::make_shared<std::function<void(http::Reply)>>(std::move(then));
  auto later = tasks.continuation<http::Reply>([shared_then](http::Reply r) { (*shared_then)(std::move(r)); });
  client.start(std::move(request), [start, later = std::move(later)](http::Reply r) mutable {
    {
      std::lock_guard lock(start->mu);
      if (start->starting) {
        start->early = std::move(r);
        return;
      }
    }
    later(std::move(r));
  });
  std::optional<http::Reply> early;
  {
    std::lock_guard lock(start->mu);
    start->starting = false;
    early = std::move(start->early);
  }
  if (early) (*shared_then)(std::move(*early));
}

}  // namespace orlu
