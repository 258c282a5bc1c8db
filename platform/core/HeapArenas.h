#pragma once

#include <cstddef>
// How many heaps the C library's allocator keeps for the threads of this process.

namespace np {

// Lets the threads of the process share at most `arenas` heaps; to be called before the first thread
// starts. Without a limit every thread that allocates gets a heap of its own, and what those heaps
// free stays with them: the viewer opening a large drawing on many threads kept some fifty megabytes
// more that way. False where the allocator takes no such limit.
bool LimitHeapArenas(int arenas);

// Blocks of `bytes` or more are mapped apart and go back to the system when freed. The allocator
// otherwise raises that size to a block it has freed (up to 32 MiB), and a whole-window picture
// (8 MB at 1920 x 1080) made and freed for one paint then stays resident in the heap for good.
// False where the allocator takes no such setting.
bool ReturnLargeBlocks(std::size_t bytes);

}  // namespace np
