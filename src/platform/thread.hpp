#pragma once
#include <cstddef>
#include <functional>

#include "util/result.hpp"

namespace orlu::platform {

// Runs `work` on a new thread with a stack of `stack_bytes` and waits for it.
Outcome run_on_thread_with_stack(size_t stack_bytes, const std::function<void()>& work);

}  // namespace orlu::platform
