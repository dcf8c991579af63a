#pragma once

namespace orlu::platform {

// Makes the allocator hold what the process uses rather than its peak: few arenas, large
// blocks from the system and back, the top of a heap returned once a megabyte of it is free.
// Settings made through GLIBC_TUNABLES win.
void hold_only_what_is_used();

}  // namespace orlu::platform
