// Our crash dump format, little-endian:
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

#include <cstdint>
#include <string>
#include <vector>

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

struct TDumpThread {
    std::uint32_t id = 0;
    std::uint64_t stackPointer = 0;
    std::uint64_t instructionPointer = 0;
    std::string name;
    std::uint64_t stackBytes = 0;
};

struct TDumpFileInfo {
    std::uint32_t flags = 0;
    std::uint32_t signal = 0;
    std::int32_t signalCode = 0;
    std::uint64_t faultAddress = 0;
    std::uint32_t processId = 0;
    std::uint32_t threadId = 0;
    std::int64_t timeMs = 0;
    std::uint64_t registerBytes = 0;
    std::vector<std::uint64_t> backtrace;
    std::vector<TDumpThread> threads;
    std::string modules;
    std::uint64_t memoryRegions = 0;
};

// Reads and checks a whole dump file; false when it is missing, not ours or cut short.
bool ReadDumpFile(const std::wstring& path, TDumpFileInfo& info);
