// Global and local memory blocks (clipboard data, streams on memory). A block is a handle;
// GlobalLock gives its address and counts locks; GMEM_ZEROINIT zeroes it.
#pragma once

#include <cstddef>

#include "platform/core/WinTypes.h"

constexpr UINT GMEM_FIXED = 0x0000;
constexpr UINT GMEM_MOVEABLE = 0x0002;
constexpr UINT GMEM_ZEROINIT = 0x0040;
constexpr UINT GHND = GMEM_MOVEABLE | GMEM_ZEROINIT;
constexpr UINT GPTR = GMEM_FIXED | GMEM_ZEROINIT;
constexpr UINT LMEM_FIXED = 0x0000;
constexpr UINT LMEM_ZEROINIT = 0x0040;
constexpr UINT LPTR = LMEM_FIXED | LMEM_ZEROINIT;

HGLOBAL GlobalAlloc(UINT flags, std::size_t bytes);
// Keeps the contents up to the smaller size; new bytes are zeroed with GMEM_ZEROINIT.
HGLOBAL GlobalReAlloc(HGLOBAL block, std::size_t bytes, UINT flags);
LPVOID GlobalLock(HGLOBAL block);
// FALSE when the lock count reached zero (the last error is then NO_ERROR).
BOOL GlobalUnlock(HGLOBAL block);
std::size_t GlobalSize(HGLOBAL block);
// Returns null on success, the block itself on failure.
HGLOBAL GlobalFree(HGLOBAL block);
HLOCAL LocalAlloc(UINT flags, std::size_t bytes);
HLOCAL LocalFree(HLOCAL block);

// The process's heap. HeapCompact hands the memory its allocator keeps free back to the system (a
// large drawing closed leaves hundreds of megabytes free but resident otherwise); it answers 0 for
// the largest free block, which this allocator does not tell.
HANDLE GetProcessHeap();
std::size_t HeapCompact(HANDLE heap, DWORD flags);
