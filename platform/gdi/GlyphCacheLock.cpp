/*
 * Hands every caller the same function-local mutex, constructed on first call.
 */
#include "platform/gdi/GlyphCacheLock.h"

namespace np::gdi {

std::mutex& GlyphCacheMutex() {
    static std::mutex m;
    return m;
}

}  // namespace np::gdi
