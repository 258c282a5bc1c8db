#include "online/DumpFile.h"

#include <cstring>

#include "online/ArchiveReader.h"

namespace {

template <typename T>
bool Take(const std::string& data, std::size_t& pos, T& value) {
    if (data.size() - pos < sizeof(T)) {
        return false;
    }
    std::memcpy(&value, data.data() + pos, sizeof(T));
    pos += sizeof(T);
    return true;
}

}  // namespace

bool ReadDumpFile(const std::wstring& path, TDumpFileInfo& info) {
    std::string data;
    if (!ReadFileToString(path, data) || data.size() < 64 || std::memcmp(data.data(), kDumpMagic, 8) != 0) {
        return false;
    }
    std::size_t pos = 8;
    std::uint32_t version = 0;
    Take(data, pos, version);
    if (version != kDumpVersion) {
        return false;
    }
    TDumpFileInfo out;
    Take(data, pos, out.flags);
    Take(data, pos, out.signal);
    Take(data, pos, out.signalCode);
    Take(data, pos, out.faultAddress);
    Take(data, pos, out.processId);
    Take(data, pos, out.threadId);
    Take(data, pos, out.timeMs);
    pos = 64;
    while (pos < data.size()) {
        std::uint32_t type = 0, reserved = 0;
        std::uint64_t length = 0;
        if (!Take(data, pos, type) || !Take(data, pos, reserved) || !Take(data, pos, length) ||
            data.size() - pos < length) {
            return false;
        }
        const std::string body = data.substr(pos, static_cast<std::size_t>(length));
        pos += static_cast<std::size_t>(length);
        std::size_t at = 0;
        switch (static_cast<DumpSection>(type)) {
            case DumpSection::Registers:
                out.registerBytes += length;
                break;
            case DumpSection::Backtrace:
                for (std::uint64_t address = 0; Take(body, at, address);) {
                    out.backtrace.push_back(address);
                }
                break;
            case DumpSection::Thread: {
                TDumpThread thread;
                std::uint32_t pad = 0;
                char name[16] = {};
                if (!Take(body, at, thread.id) || !Take(body, at, pad) ||
                    !Take(body, at, thread.stackPointer) || !Take(body, at, thread.instructionPointer) ||
                    !Take(body, at, name)) {
                    return false;
                }
                thread.name.assign(name, strnlen(name, sizeof name));
                thread.stackBytes = body.size() - at;
                out.threads.push_back(thread);
                break;
            }
            case DumpSection::Modules:
                out.modules += body;
                break;
            case DumpSection::Memory:
                ++out.memoryRegions;
                break;
            default:
                break;
        }
    }
    info = std::move(out);
    return true;
}
