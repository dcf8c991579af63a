#include <malloc.h>

#include <cstdlib>

#include "platform/memory.hpp"

namespace orlu::platform {

// The recognizer allocates and frees pictures and network buffers of megabytes on whichever
// task thread reads, and glibc's defaults keep what it freed: every such thread gets an arena
// of its own, and after the first large block is freed the threshold for giving blocks to the
// system rises to that size. Beside a game the program should not keep its peak.
void hold_only_what_is_used() {
  if (std::getenv("GLIBC_TUNABLES")) return;
  mallopt(M_ARENA_MAX, 2);
  mallopt(M_MMAP_THRESHOLD, 256 * 1024);
  mallopt(M_TRIM_THRESHOLD, 1024 * 1024);
}

}  // namespace orlu::platform
