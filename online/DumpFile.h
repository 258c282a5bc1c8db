// Reading our crash dump files (the format is written down in platform/core/CrashDump.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/CrashDump.h"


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
