#pragma once
#include "util/result.hpp"

namespace orlu {

struct Host;

struct SetupOptions {
  // Tests drive the watcher cycle by cycle instead of on its own thread.
  bool start_click_through_watcher = true;
};

// The one-time start-up routine run once both windows exist.
Outcome setup_app(Host& host, SetupOptions options = {});

}  // namespace orlu
