#include "platform/core/VersionResource.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <optional>

#include "platform/core/Path.h"
#include "platform/core/WinError.h"

namespace {

constexpr DWORD kErrorInvalidData = 13;
constexpr DWORD kErrorInsufficientBuffer = 122;
constexpr std::uint32_t kResourceVersion = 16;

std::uint16_t U16(std::string_view d, std::size_t at) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(d[at]) |
                                      static_cast<unsigned char>(d[at + 1]) << 8);
}
std::uint32_t U32(std::string_view d, std::size_t at) {
    return static_cast<std::uint32_t>(U16(d, at)) | static_cast<std::uint32_t>(U16(d, at + 2)) << 16;
}
std::uint64_t U64(std::string_view d, std::size_t at) {
    return static_cast<std::uint64_t>(U32(d, at)) | static_cast<std::uint64_t>(U32(d, at + 4)) << 32;
}

enum class ELookup { NotImage, Missing, Found };

// Finds the version resource (type 16, id 1, first language) of a PE image in memory.
ELookup FindPeVersionBlock(std::string_view file, std::size_t& offset, std::size_t& size) {
    if (file.size() < 0x40 || file[0] != 'M' || file[1] != 'Z') {
        return ELookup::NotImage;
    }
    const std::size_t pe = U32(file, 0x3C);
    if (pe > file.size() || file.size() - pe < 24 || std::memcmp(file.data() + pe, "PE\0\0", 4) != 0) {
        return ELookup::NotImage;
    }
    const std::size_t sections = U16(file, pe + 6);
    const std::size_t optionalSize = U16(file, pe + 20);
    const std::size_t optional = pe + 24;
    if (file.size() < optional + optionalSize || optionalSize < 2) {
        return ELookup::NotImage;
    }
    const std::uint16_t magic = U16(file, optional);
    const std::size_t dirs = magic == 0x20B ? optional + 112 : magic == 0x10B ? optional + 96 : 0;
    if (dirs == 0 || dirs + 24 > optional + optionalSize) {
        return ELookup::NotImage;
    }
    const std::uint32_t resourceRva = U32(file, dirs + 16);
    const std::size_t table = optional + optionalSize;
    if (file.size() < table + sections * 40) {
        return ELookup::NotImage;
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
        return ELookup::Missing;
    }
    const auto root = toOffset(resourceRva, 16);
    if (!root) {
        return ELookup::NotImage;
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
        return ELookup::Missing;
    }
    if (!findEntry(base + (level & 0x7FFFFFFFu), 1, level) || !(level & 0x80000000u)) {
        return ELookup::Missing;
    }
    if (!findEntry(base + (level & 0x7FFFFFFFu), 0, level) || (level & 0x80000000u)) {
        return ELookup::Missing;
    }
    const std::size_t entry = base + level;
    if (entry + 16 > file.size()) {
        return ELookup::NotImage;
    }
    const std::uint32_t dataRva = U32(file, entry);
    const std::uint32_t dataSize = U32(file, entry + 4);
    const auto data = toOffset(dataRva, dataSize);
    if (!data) {
        return ELookup::NotImage;
    }
    offset = *data;
    size = dataSize;
    return ELookup::Found;
}

// Bytes [at, at + n) of the file, or nothing when they are not all there.
std::optional<std::string> ReadAt(std::ifstream& in, std::uint64_t fileSize, std::uint64_t at,
                                  std::uint64_t n) {
    if (at > fileSize || n > fileSize - at) {
        return std::nullopt;
    }
    std::string bytes(static_cast<std::size_t>(n), '\0');
    in.clear();
    in.seekg(static_cast<std::streamoff>(at));
    if (!in.read(bytes.data(), static_cast<std::streamsize>(n))) {
        return std::nullopt;
    }
    return bytes;
}

// The ".np_version" section of an ELF file (32 or 64 bit, little-endian), read through its section
// headers only: a program with its debug information is hundreds of megabytes.
ELookup FindElfVersionBlock(std::ifstream& in, std::uint64_t fileSize, std::string& block) {
    const auto head = ReadAt(in, fileSize, 0, 64);
    if (!head ||
        std::memcmp(head->data(),
                    "\x7F"
                    "ELF",
                    4) != 0 ||
        (*head)[5] != 1) {
        return ELookup::NotImage;
    }
    const bool wide = (*head)[4] == 2;
    if (!wide && (*head)[4] != 1) {
        return ELookup::NotImage;
    }
    const std::uint64_t shoff = wide ? U64(*head, 0x28) : U32(*head, 0x20);
    const std::size_t entSize = U16(*head, wide ? 0x3A : 0x2E);
    std::uint64_t count = U16(*head, wide ? 0x3C : 0x30);
    std::uint32_t names = U16(*head, wide ? 0x3E : 0x32);
    const std::size_t minEnt = wide ? 64 : 40;
    if (shoff == 0) {
        return ELookup::Missing;
    }
    if (entSize < minEnt) {
        return ELookup::NotImage;
    }
    struct Section {
        std::uint32_t name, type;
        std::uint64_t offset, size;
        std::uint32_t link;
    };
    auto section = [&](std::uint64_t i) -> std::optional<Section> {
        const auto h = ReadAt(in, fileSize, shoff + i * entSize, minEnt);
        if (!h) {
            return std::nullopt;
        }
        return wide ? Section{U32(*h, 0), U32(*h, 4), U64(*h, 0x18), U64(*h, 0x20), U32(*h, 0x28)}
                    : Section{U32(*h, 0), U32(*h, 4), U32(*h, 0x10), U32(*h, 0x14), U32(*h, 0x18)};
    };
    // Counts and the name table's index past 0xFF00 live in section 0.
    if (count == 0 || names == 0xFFFF) {
        const auto first = section(0);
        if (!first) {
            return ELookup::NotImage;
        }
        if (count == 0) {
            count = first->size;
        }
        if (names == 0xFFFF) {
            names = first->link;
        }
    }
    if (count > (fileSize - std::min(fileSize, shoff)) / entSize || names >= count) {
        return ELookup::NotImage;
    }
    const auto nameSection = section(names);
    if (!nameSection || nameSection->size > (1u << 24)) {
        return ELookup::NotImage;
    }
    const auto nameTable = ReadAt(in, fileSize, nameSection->offset, nameSection->size);
    if (!nameTable) {
        return ELookup::NotImage;
    }
    const std::string_view wanted = np::kVersionSectionName;
    for (std::uint64_t i = 1; i < count; ++i) {
        const auto s = section(i);
        if (!s) {
            return ELookup::NotImage;
        }
        if (s->name >= nameTable->size() || s->type != 1 /* bits in the file */) {
            continue;
        }
        const char* name = nameTable->data() + s->name;
        if (std::string_view(name, strnlen(name, nameTable->size() - s->name)) != wanted) {
            continue;
        }
        if (s->size > 0xFFFF) {
            return ELookup::NotImage;  // a version block's length is 16 bits
        }
        auto bytes = ReadAt(in, fileSize, s->offset, s->size);
        if (!bytes) {
            return ELookup::NotImage;
        }
        block = std::move(*bytes);
        return ELookup::Found;
    }
    return ELookup::Missing;
}

ELookup FindVersionBlock(const std::wstring& path, std::string& block) {
    std::ifstream in(np::ResolvePath(path), std::ios::binary);
    if (!in) {
        return ELookup::NotImage;
    }
    in.seekg(0, std::ios::end);
    const auto end = in.tellg();
    if (end < 0) {
        return ELookup::NotImage;
    }
    const auto fileSize = static_cast<std::uint64_t>(end);
    const auto magic = ReadAt(in, fileSize, 0, 2);
    if (magic && (*magic)[0] == 'M' && (*magic)[1] == 'Z') {
        // Windows images are read whole, as their loader maps them; ours carry no PE images above
        // a few megabytes.
        const auto file = ReadAt(in, fileSize, 0, fileSize);
        std::size_t offset = 0, size = 0;
        if (!file) {
            return ELookup::NotImage;
        }
        const ELookup found = FindPeVersionBlock(*file, offset, size);
        if (found == ELookup::Found) {
            block = file->substr(offset, size);
        }
        return found;
    }
    return FindElfVersionBlock(in, fileSize, block);
}

bool IsValidBlock(std::string_view block) {
    return block.size() >= 44 && block.size() >= U16(block, 0) &&
           U32(block, 40) == np::kFixedFileInfoSignature;
}

}  // namespace

bool np::ReadVersionBlock(const std::wstring& path, std::string& block) {
    std::string found;
    if (FindVersionBlock(path, found) != ELookup::Found || !IsValidBlock(found)) {
        return false;
    }
    block = found.substr(0, U16(found, 0));
    return true;
}

DWORD GetFileVersionInfoSizeW(LPCWSTR path, LPDWORD handle) {
    if (handle) {
        *handle = 0;
    }
    std::string block;
    const ELookup found = path ? FindVersionBlock(path, block) : ELookup::NotImage;
    if (found == ELookup::NotImage) {
        SetLastError(kErrorInvalidData);
        return 0;
    }
    if (found == ELookup::Missing) {
        SetLastError(0);
        return 0;
    }
    if (!IsValidBlock(block)) {
        SetLastError(kErrorInvalidData);
        return 0;
    }
    SetLastError(0);
    const DWORD length = U16(block, 0);
    return ((length + 3) & ~3u) * 2 + 4;
}

BOOL GetFileVersionInfoW(LPCWSTR path, DWORD /*handle*/, DWORD size, LPVOID data) {
    if (size < 8 || !data) {
        SetLastError(kErrorInsufficientBuffer);
        return FALSE;
    }
    std::string block;
    if (!path || FindVersionBlock(path, block) != ELookup::Found || block.size() < 2) {
        return FALSE;
    }
    const DWORD length = U16(block, 0);
    auto* out = static_cast<std::uint8_t*>(data);
    DWORD copied = 0;
    if (size >= length * 2u + 4 && length <= block.size()) {
        copied = length;
        std::memcpy(out, block.data(), copied);
    } else {
        copied = std::min<DWORD>(size / 2 - 4, static_cast<DWORD>(block.size()));
        std::memcpy(out, block.data(), copied);
        if (copied >= 2) {
            out[0] = static_cast<std::uint8_t>(copied);
            out[1] = static_cast<std::uint8_t>(copied >> 8);
        }
    }
    std::memcpy(out + copied, "FE2X", 4);
    return TRUE;
}

BOOL VerQueryValueW(LPCVOID block, LPCWSTR subBlock, LPVOID* buffer, UINT* length) {
    if (!block || !subBlock || !buffer || !length) {
        return FALSE;
    }
    const std::wstring_view sub(subBlock);
    if (sub != L"\\" && sub != L"/" && !sub.empty()) {
        return FALSE;
    }
    const auto* bytes = static_cast<const std::uint8_t*>(block);
    const std::string_view head(reinterpret_cast<const char*>(bytes), 6);
    const std::uint16_t total = U16(head, 0);
    const std::uint16_t valueLength = U16(head, 2);
    // The fixed record follows the key "VS_VERSION_INFO" at the next four-byte boundary (40).
    if (total < 92 || valueLength < sizeof(VS_FIXEDFILEINFO)) {
        return FALSE;
    }
    const std::string_view fixed(reinterpret_cast<const char*>(bytes) + 40, sizeof(VS_FIXEDFILEINFO));
    if (U32(fixed, 0) != np::kFixedFileInfoSignature) {
        return FALSE;
    }
    *buffer = const_cast<std::uint8_t*>(bytes + 40);
    *length = sizeof(VS_FIXEDFILEINFO);
    return TRUE;
}
