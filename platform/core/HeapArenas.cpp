/*
 * Caps the allocator's arena count through mallopt, refusing zero or negative limits.
 */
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

}  // namespace np
