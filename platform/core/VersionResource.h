// The version resource of an executable, read straight from its file without loading it: the
// version resource of a Windows (PE) image, or the ".np_version" section the build writes into each
// of our own programs from the project version. Both hold the same block: VS_VERSION_INFO, its fixed
// part first.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/core/WinTypes.h"

// The standard 52-byte fixed version record.
struct VS_FIXEDFILEINFO {
    DWORD dwSignature;
    DWORD dwStrucVersion;
    DWORD dwFileVersionMS;
    DWORD dwFileVersionLS;
    DWORD dwProductVersionMS;
    DWORD dwProductVersionLS;
    DWORD dwFileFlagsMask;
    DWORD dwFileFlags;
    DWORD dwFileOS;
    DWORD dwFileType;
    DWORD dwFileSubtype;
    DWORD dwFileDateMS;
    DWORD dwFileDateLS;
};
static_assert(sizeof(VS_FIXEDFILEINFO) == 52);

// Bytes a caller must provide for the version block; 0 when the file has none (last error 0), or
// is not an executable image, cannot be read or holds a damaged block (last error 13). handle is
// set to 0.
DWORD GetFileVersionInfoSizeW(LPCWSTR path, LPDWORD handle);
// Copies the version block, cut to the buffer when it is short, followed by "FE2X"; false for a
// buffer under 8 bytes (last error 122) or a file without a version block.
BOOL GetFileVersionInfoW(LPCWSTR path, DWORD handle, DWORD size, LPVOID data);
// The root "\" of a version block: its fixed record. Other sub-blocks are not kept by our programs'
// resources and give false.
BOOL VerQueryValueW(LPCVOID block, LPCWSTR subBlock, LPVOID* buffer, UINT* length);

namespace np {

constexpr DWORD kFixedFileInfoSignature = 0xFEEF04BD;
// Name of the section that holds an ELF program's version block.
constexpr const char* kVersionSectionName = ".np_version";

// VS_VERSION_INFO with only its fixed part (92 bytes), file and product version major.minor.patch.build.
constexpr std::array<std::uint8_t, 92> MakeVersionBlock(std::uint16_t major, std::uint16_t minor,
                                                        std::uint16_t patch, std::uint16_t build) {
    std::array<std::uint8_t, 92> b{};
    auto put16 = [&b](std::size_t at, std::uint32_t v) {
        b[at] = static_cast<std::uint8_t>(v);
        b[at + 1] = static_cast<std::uint8_t>(v >> 8);
    };
    auto put32 = [&](std::size_t at, std::uint32_t v) {
        put16(at, v & 0xFFFF);
        put16(at + 2, v >> 16);
    };
    put16(0, 92);  // wLength
    put16(2, 52);  // wValueLength
    put16(4, 0);   // wType: binary
    constexpr char key[] = "VS_VERSION_INFO";
    for (std::size_t i = 0; i < sizeof key; ++i) {
        put16(6 + i * 2, static_cast<unsigned char>(key[i]));
    }
    const std::uint32_t ms = std::uint32_t(major) << 16 | minor;
    const std::uint32_t ls = std::uint32_t(patch) << 16 | build;
    put32(40, kFixedFileInfoSignature);
    put32(44, 0x00010000);  // structure version 1.0
    put32(48, ms);
    put32(52, ls);
    put32(56, ms);
    put32(60, ls);
    put32(64, 0x3F);  // flags mask
    put32(72, 0);     // operating system: unknown
    put32(76, 1);     // file type: application
    return b;
}

// The version block of the file, whole; false when it has none or is no executable image.
bool ReadVersionBlock(const std::wstring& path, std::string& block);

}  // namespace np
