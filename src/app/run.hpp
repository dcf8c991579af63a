#pragma once

namespace orlu {

// The program: prepares the environment and the managed state, builds the configuration
// and runs the window event loop on the calling (main) thread until the program exits.
int run();

}  // namespace orlu
