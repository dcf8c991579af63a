#pragma once
#include <cstddef>
#include <functional>

#include "util/result.hpp"

namespace orlu::platform {

// Runs `work` on a new thread with a stack of `stack_bytes` and waits for it.
Outcome run_on_thread_with_stack(size_t stack_bytes, const std::function<void()>& work);

// Starts `work` on a new thread that is never joined; an error when no thread can be made
// (out of memory or of threads), instead of the exception std::thread would throw.
Outcome start_detached_thread(std::function<void()> work);

}  // namespace orlu::platform
