// The process's fatal-fault handling: the stand-in for an unhandled-exception filter and a dump
// writer. A fatal signal (segmentation fault, bus error, arithmetic and illegal-instruction faults,
// abort) runs one handler on an alternate stack; when it returns, the process dies by the same
// signal, so the parent sees 128 + the signal number. Everything here that a handler may call is
// safe to call from it: no allocation, no locks.
//
// Our dump format, little-endian:
//   header (64 bytes): magic "NPDUMP\0\1", u32 version (1), u32 flags (1 = all writable memory),
//   u32 signal, i32 signal code, u64 fault address, u32 process id, u32 faulting thread id,
//   i64 time (milliseconds since 1970, UTC), 16 bytes reserved;
//   then sections, each: u32 type, u32 reserved, u64 length, then length bytes.
// Section types: registers of the faulting thread (the machine context as the kernel gives it),
// return addresses of the faulting thread (u64 each), a thread (u32 id, u32 reserved, u64 stack
// pointer, u64 instruction pointer, 16 bytes of name, then its stack from the stack pointer
// upwards), the module list (the text of the process's memory map, executable mappings), and a
// memory region (u64 address, then the bytes).
#pragma once

#include <cstddef>
#include <cstdint>

constexpr char kDumpMagic[8] = {'N', 'P', 'D', 'U', 'M', 'P', 0, 1};
constexpr std::uint32_t kDumpVersion = 1;
constexpr std::uint32_t kDumpFlagFullMemory = 1;

enum class DumpSection : std::uint32_t {
    Registers = 1,
    Backtrace = 2,
    Thread = 3,
    Modules = 4,
    Memory = 5,
};

namespace np {

// What the system told about one fatal fault.
struct TFatalFault {
    int signal = 0;
    int code = 0;                   // > 0: raised by the processor; otherwise sent
    std::uint64_t address = 0;      // the faulting address of a processor fault, else 0
    const void* context = nullptr;  // the faulting thread's machine context
};

using FatalFaultHandler = void (*)(const TFatalFault& fault);

// Takes the fatal signals for handler; false when another handler is installed or the signals
// cannot be taken. The handler runs at most once per process.
bool InstallFatalFaultHandler(FatalFaultHandler handler);
// Gives the signals back to their previous handlers.
void UninstallFatalFaultHandler(FatalFaultHandler handler);

// Writes a dump of this process to path (owner-only rights). fault is null for a dump on request;
// fullMemory adds every writable region.
bool WriteCrashDump(const char* path, const TFatalFault* fault, bool fullMemory);

// Starts program with one argument, not waiting for it; false when program is not an executable
// file or could not be started.
bool StartDetachedProgram(const char* program, const char* argument);
// Whether something exists at path.
bool CrashPathExists(const char* path);
// Writes text to standard error.
void WriteStandardError(const char* text, std::size_t length);

}  // namespace np
