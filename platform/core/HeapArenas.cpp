#include "platform/core/HeapArenas.h"

#include <malloc.h>

namespace np {

bool LimitHeapArenas(int arenas) {
#if defined(M_ARENA_MAX)
    return arenas > 0 && mallopt(M_ARENA_MAX, arenas) == 1;
#else
    (void)arenas;
    return false;
#endif
}

bool ReturnLargeBlocks(std::size_t bytes) {
#if defined(M_MMAP_THRESHOLD)
    return bytes > 0 && bytes <= (std::size_t(1) << 30) && mallopt(M_MMAP_THRESHOLD, int(bytes)) == 1;
#else
    (void)bytes;
    return false;
#endif
}

}  // namespace np
