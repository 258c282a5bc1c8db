#pragma once
// How many heaps the C library's allocator keeps for the threads of this process.

namespace np {

// Lets the threads of the process share at most `arenas` heaps; to be called before the first thread
// starts. Without a limit every thread that allocates gets a heap of its own, and what those heaps
// free stays with them: the viewer opening a large drawing on many threads kept some fifty megabytes
// more that way. False where the allocator takes no such limit.
bool LimitHeapArenas(int arenas);

}  // namespace np
