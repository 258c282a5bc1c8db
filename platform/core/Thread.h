// Threads as kernel objects: a thread handle is signalled when the thread's function returns,
// and its exit code is the function's result (STILL_ACTIVE until then).
#pragma once

#include <cstdint>

#include "platform/core/KernelObjects.h"
#include "platform/core/WinTypes.h"

using LPTHREAD_START_ROUTINE = DWORD(WINAPI*)(LPVOID);

constexpr DWORD STILL_ACTIVE = 259;
constexpr DWORD CREATE_SUSPENDED = 0x00000004;
constexpr DWORD STACK_SIZE_PARAM_IS_A_RESERVATION = 0x00010000;

// The thread starts at once unless CREATE_SUSPENDED is given (then at its first ResumeThread).
HANDLE CreateThread(LPSECURITY_ATTRIBUTES attributes, std::size_t stackSize, LPTHREAD_START_ROUTINE start,
                    LPVOID parameter, DWORD flags, LPDWORD threadId);
// The C runtime's form; returns the handle as an integer, 0 on failure.
std::uintptr_t _beginthreadex(void* security, unsigned stackSize, unsigned(__stdcall* start)(void*),
                              void* argument, unsigned initFlag, unsigned* threadId);
DWORD ResumeThread(HANDLE thread);
BOOL GetExitCodeThread(HANDLE thread, LPDWORD exitCode);
DWORD GetThreadId(HANDLE thread);
DWORD GetCurrentThreadId();
// The pseudo-handle of the calling thread; only comparisons and GetThreadId accept it here.
HANDLE GetCurrentThread();
BOOL SwitchToThread();
