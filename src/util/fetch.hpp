#pragma once
// A network request made from a task: the task starts it and ends; the reply is handled by
// a new task of the same runtime. The wait in between holds no worker.
#include <functional>
#include <utility>

#include "util/http.hpp"
#include "util/tasks.hpp"

namespace orlu {

inline void fetch(TaskRuntime& tasks, http::Client& client, http::Request request,
                  std::function<void(http::Reply)> then) {
  client.start(std::move(request), tasks.continuation<http::Reply>(std::move(then)));
}

}  // namespace orlu
