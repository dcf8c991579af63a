#pragma once
#include "util/result.hpp"

namespace orlu {

struct App;

// true when the process has no package identity (it may update itself and install packs).
bool is_unpackaged_build(const App& app);

struct SetupOptions {
  // Tests drive the watcher cycle by cycle instead of on its own thread.
  bool start_click_through_watcher = true;
};

// The one-time start-up routine run once both windows exist.
Outcome setup_app(App& app, SetupOptions options = {});

}  // namespace orlu
