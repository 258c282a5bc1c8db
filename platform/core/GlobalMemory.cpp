/*
 * Backs the global and local block calls with the C heap, using a block's own address as its
 * handle. One table, guarded by one mutex, maps each live address to its size and lock count.
 * Calls given a block look it up there before touching it, and an unknown address gives
 * ERROR_INVALID_HANDLE.
 */
#include "platform/core/GlobalMemory.h"

#include <malloc.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_map>

#include "platform/core/WinError.h"

namespace {

// Blocks are tracked so that a stray handle fails cleanly instead of corrupting the heap.
struct Block {
    std::size_t size;
    LONG locks;
};

std::mutex& Lock() {
    // Allocated once and not destroyed, so blocks can still be used while static objects are torn
    // down at exit.
    static auto* m = new std::mutex;
    return *m;
}

std::unordered_map<void*, Block>& Blocks() {
    static auto* blocks = new std::unordered_map<void*, Block>;
    return *blocks;
}

}  // namespace

HGLOBAL GlobalAlloc(UINT flags, std::size_t bytes) {
    // A zero-byte block still gets a distinct address.
    void* p = (flags & GMEM_ZEROINIT) ? std::calloc(1, bytes ? bytes : 1) : std::malloc(bytes ? bytes : 1);
    if (!p) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    std::lock_guard<std::mutex> guard(Lock());
    Blocks()[p] = Block{bytes, 0};
    return p;
}

HGLOBAL GlobalReAlloc(HGLOBAL block, std::size_t bytes, UINT flags) {
    std::lock_guard<std::mutex> guard(Lock());
    auto it = Blocks().find(block);
    if (it == Blocks().end()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    std::size_t old = it->second.size;
    void* p = std::realloc(block, bytes ? bytes : 1);
    // A failed realloc leaves the old block valid, so its entry stays and the caller still owns
    // it.
    if (!p) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    if ((flags & GMEM_ZEROINIT) && bytes > old)
        std::memset(static_cast<char*>(p) + old, 0, bytes - old);
    // Copied before the erase, since the address may have changed; a lock count of 2 stays 2 under
    // the new key.
    Block b{bytes, it->second.locks};
    Blocks().erase(it);
    Blocks()[p] = b;
    return p;
}

LPVOID GlobalLock(HGLOBAL block) {
    std::lock_guard<std::mutex> guard(Lock());
    auto it = Blocks().find(block);
    if (it == Blocks().end()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    ++it->second.locks;
    return block;
}

BOOL GlobalUnlock(HGLOBAL block) {
    std::lock_guard<std::mutex> guard(Lock());
    auto it = Blocks().find(block);
    if (it == Blocks().end()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // The count stops at zero: after two locks the first unlock gives TRUE, the second and later
    // ones FALSE.
    if (it->second.locks > 0)
        --it->second.locks;
    if (it->second.locks == 0) {
        SetLastError(NO_ERROR);
        return FALSE;
    }
    return TRUE;
}

std::size_t GlobalSize(HGLOBAL block) {
    std::lock_guard<std::mutex> guard(Lock());
    auto it = Blocks().find(block);
    if (it == Blocks().end()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    // This is the size asked for, so a zero-byte block reports 0 although one byte was allocated.
    return it->second.size;
}

HGLOBAL GlobalFree(HGLOBAL block) {
    if (!block)
        return nullptr;
    std::lock_guard<std::mutex> guard(Lock());
    auto it = Blocks().find(block);
    if (it == Blocks().end()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return block;
    }
    Blocks().erase(it);
    std::free(block);
    return nullptr;
}

HLOCAL LocalAlloc(UINT flags, std::size_t bytes) {
    return GlobalAlloc(flags, bytes);
}

HLOCAL LocalFree(HLOCAL block) {
    return GlobalFree(block);
}

HANDLE GetProcessHeap() {
    // Only the address matters, as a unique non-null handle to compare against.
    static int heap;
    return &heap;
}

std::size_t HeapCompact(HANDLE heap, DWORD) {
    if (heap != GetProcessHeap()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    malloc_trim(0);
    SetLastError(NO_ERROR);
    return 0;
}
