#pragma once
// Waits, on the test's thread, for an operation that answers through a callback.
#include <future>
#include <memory>
#include <utility>

namespace orlu::test {

// `start` receives the callback and hands it to the operation; answers what it was called with.
template <class T, class Start>
T await(Start&& start) {
  auto promise = std::make_shared<std::promise<T>>();
  auto answer = promise->get_future();
  start([promise](T value) { promise->set_value(std::move(value)); });
  return answer.get();
}

}  // namespace orlu::test
