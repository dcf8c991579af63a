/*
 * Runs work on new threads: one call sets the stack size and waits for the end, the other lets the
 * thread go.
 */
#include <pthread.h>

#include <cstring>
#include <system_error>
#include <thread>

#include "platform/thread.hpp"

namespace orlu::platform {

Outcome run_on_thread_with_stack(size_t stack_bytes, const std::function<void()>& work) {
  pthread_attr_t attr;
  if (int rc = pthread_attr_init(&attr); rc != 0) return err(std::strerror(rc));
  pthread_attr_setstacksize(&attr, stack_bytes);
  pthread_t thread;
  // pthread_create takes a plain void*. The pointer to the caller's function stays valid because
  // the join below outlasts its use.
  auto* fn = const_cast<std::function<void()>*>(&work);
  int rc = pthread_create(
      &thread, &attr,
      [](void* p) -> void* {
        (*static_cast<std::function<void()>*>(p))();
        return nullptr;
      },
      fn);
  pthread_attr_destroy(&attr);
  if (rc != 0) return err(std::strerror(rc));
  pthread_join(thread, nullptr);
  return {};
}

Outcome start_detached_thread(std::function<void()> work) {
  try {
    std::thread(std::move(work)).detach();
  } catch (const std::system_error& e) {
    // std::thread throws when no thread can be started; the caller gets that as an error.
    return err(e.code().message());
  }
  return {};
}

}  // namespace orlu::platform
