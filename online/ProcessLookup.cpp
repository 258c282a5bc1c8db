#include "online/ProcessLookup.h"

#include <cstring>
#include <optional>

#include "app/PathHelpers.h"
#include "app/ServiceCommands.h"
#include "online/ArchiveReader.h"
#include "platform/core/Process.h"
#include "platform/core/WinError.h"

namespace {

constexpr DWORD kErrorInvalidData = 13;
constexpr DWORD kErrorInsufficientBuffer = 122;
constexpr std::uint32_t kResourceVersion = 16;
constexpr std::uint32_t kFixedSignature = 0xFEEF04BD;

std::uint16_t U16(const std::string& d, std::size_t at) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(d[at]) |
                                      static_cast<unsigned char>(d[at + 1]) << 8);
}
std::uint32_t U32(const std::string& d, std::size_t at) {
    return static_cast<std::uint32_t>(U16(d, at)) | static_cast<std::uint32_t>(U16(d, at + 2)) << 16;
}

enum class EVersionLookup { NotImage, Missing, Found };

// Finds the version resource (type 16, id 1, first language) of a PE image in memory.
EVersionLookup FindVersionBlock(const std::string& file, std::size_t& offset, std::size_t& size) {
    if (file.size() < 0x40 || file[0] != 'M' || file[1] != 'Z') {
        return EVersionLookup::NotImage;
    }
    const std::size_t pe = U32(file, 0x3C);
    if (pe > file.size() || file.size() - pe < 24 || std::memcmp(file.data() + pe, "PE\0\0", 4) != 0) {
        return EVersionLookup::NotImage;
    }
    const std::size_t sections = U16(file, pe + 6);
    const std::size_t optionalSize = U16(file, pe + 20);
    const std::size_t optional = pe + 24;
    if (file.size() < optional + optionalSize || optionalSize < 2) {
        return EVersionLookup::NotImage;
    }
    const std::uint16_t magic = U16(file, optional);
    const std::size_t dirs = magic == 0x20B ? optional + 112 : magic == 0x10B ? optional + 96 : 0;
    if (dirs == 0 || dirs + 24 > optional + optionalSize) {
        return EVersionLookup::NotImage;
    }
    const std::uint32_t resourceRva = U32(file, dirs + 16);
    const std::size_t table = optional + optionalSize;
    if (file.size() < table + sections * 40) {
        return EVersionLookup::NotImage;
    }
    // Maps an address of the loaded image to its place in the file.
    auto toOffset = [&](std::uint32_t rva, std::uint32_t length) -> std::optional<std::size_t> {
        for (std::size_t i = 0; i < sections; ++i) {
            const std::size_t s = table + i * 40;
            const std::uint32_t va = U32(file, s + 12);
            const std::uint32_t rawSize = U32(file, s + 16);
            const std::uint32_t raw = U32(file, s + 20);
            if (rva >= va && rva - va <= rawSize && rawSize - (rva - va) >= length) {
                const std::size_t at = static_cast<std::size_t>(raw) + (rva - va);
                if (at <= file.size() && file.size() - at >= length) {
                    return at;
                }
            }
        }
        return std::nullopt;
    };
    if (resourceRva == 0) {
        return EVersionLookup::Missing;
    }
    const auto root = toOffset(resourceRva, 16);
    if (!root) {
        return EVersionLookup::NotImage;
    }
    const std::size_t base = *root;
    // One level of the resource tree: the entry with the given id, or the first when id is 0.
    auto findEntry = [&](std::size_t dir, std::uint32_t id, std::uint32_t& target) -> bool {
        if (dir + 16 > file.size()) {
            return false;
        }
        const std::size_t named = U16(file, dir + 12);
        const std::size_t ids = U16(file, dir + 14);
        for (std::size_t i = named; i < named + ids; ++i) {
            const std::size_t e = dir + 16 + i * 8;
            if (e + 8 > file.size()) {
                return false;
            }
            if (id == 0 || U32(file, e) == id) {
                target = U32(file, e + 4);
                return true;
            }
        }
        return false;
    };
    std::uint32_t level = 0;
    if (!findEntry(base, kResourceVersion, level) || !(level & 0x80000000u)) {
        return EVersionLookup::Missing;
    }
    if (!findEntry(base + (level & 0x7FFFFFFFu), 1, level) || !(level & 0x80000000u)) {
        return EVersionLookup::Missing;
    }
    if (!findEntry(base + (level & 0x7FFFFFFFu), 0, level) || (level & 0x80000000u)) {
        return EVersionLookup::Missing;
    }
    const std::size_t entry = base + level;
    if (entry + 16 > file.size()) {
        return EVersionLookup::NotImage;
    }
    const std::uint32_t dataRva = U32(file, entry);
    const std::uint32_t dataSize = U32(file, entry + 4);
    const auto data = toOffset(dataRva, dataSize);
    if (!data) {
        return EVersionLookup::NotImage;
    }
    offset = *data;
    size = dataSize;
    return EVersionLookup::Found;
}

bool IsValidBlock(const std::string& file, std::size_t offset, std::size_t size) {
    return size >= 44 && size >= U16(file, offset) && U32(file, offset + 40) == kFixedSignature;
}

}  // namespace

bool FindProcessesByImagePath(const std::wstring& path, std::set<DWORD>& ids) {
    if (path.empty() || !PathFileExistsW(path.c_str())) {
        return false;
    }
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) {
        return false;
    }
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    if (Process32FirstW(snapshot, &entry)) {
        ids.clear();
        do {
            std::wstring image;
            if (GetProcessImagePath(entry.th32ProcessID, image) && IsSamePath(image, path)) {
                ids.insert(entry.th32ProcessID);
            }
        } while (Process32NextW(snapshot, &entry));
    }
    CloseHandle(snapshot);
    return !ids.empty();
}

DWORD GetVersionResourceSize(const std::wstring& path, DWORD* handle) {
    if (handle) {
        *handle = 0;
    }
    std::string file;
    std::size_t offset = 0;
    std::size_t size = 0;
    const EVersionLookup found =
        ReadFileToString(path, file) ? FindVersionBlock(file, offset, size) : EVersionLookup::NotImage;
    if (found == EVersionLookup::NotImage) {
        SetLastError(kErrorInvalidData);
        return 0;
    }
    if (found == EVersionLookup::Missing) {
        SetLastError(0);
        return 0;
    }
    if (!IsValidBlock(file, offset, size)) {
        SetLastError(kErrorInvalidData);
        return 0;
    }
    SetLastError(0);
    const DWORD length = U16(file, offset);
    return ((length + 3) & ~3u) * 2 + 4;
}

bool ReadVersionResource(const std::wstring& path, DWORD /*handle*/, DWORD size, void* buffer) {
    if (size < 8 || !buffer) {
        SetLastError(kErrorInsufficientBuffer);
        return false;
    }
    std::string file;
    std::size_t offset = 0;
    std::size_t blockSize = 0;
    if (!ReadFileToString(path, file) || FindVersionBlock(file, offset, blockSize) != EVersionLookup::Found ||
        blockSize < 2) {
        return false;
    }
    const DWORD length = U16(file, offset);
    auto* out = static_cast<std::uint8_t*>(buffer);
    DWORD copied = 0;
    if (size >= length * 2u + 4 && length <= blockSize) {
        copied = length;
        std::memcpy(out, file.data() + offset, copied);
    } else {
        copied = std::min<DWORD>(size / 2 - 4, static_cast<DWORD>(blockSize));
        std::memcpy(out, file.data() + offset, copied);
        if (copied >= 2) {
            out[0] = static_cast<std::uint8_t>(copied);
            out[1] = static_cast<std::uint8_t>(copied >> 8);
        }
    }
    std::memcpy(out + copied, "FE2X", 4);
    return true;
}
