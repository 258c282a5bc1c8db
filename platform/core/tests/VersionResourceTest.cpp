/*
 * Checks that version information is read from a section of an ELF file through the Windows
 * version queries. MakeElf lays out a tiny program around a version block, Write stores it in a
 * temporary folder, and VersionOf runs the size, data and value queries in that order and turns
 * the fixed record into text. The tests then damage the block or the headers and compare the last
 * error, which separates a sound program without a version (0) from a file that cannot be read as
 * one (13).
 */
#include "platform/core/VersionResource.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/core/Path.h"
#include "platform/core/WinError.h"
#include "platform/core/tests/TempDir.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Stores the low bytes of v in little-endian order: 0xFFF0 in 2 bytes becomes F0 FF. The range is
// not checked, so d must already be large enough.
void Put(Bytes& d, std::size_t at, std::uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        d[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
    }
}

// The tests fill this by position, so changing the member order changes their cases; swapping the
// two flags would still compile.
struct ElfShape {
    bool wide = true;
    bool withSection = true;
    std::string sectionName = ".np_version";
    Bytes block;
};

// A minimal little-endian ELF file: null section, name table, and (when asked) the version section.
Bytes MakeElf(const ElfShape& shape) {
    // The ELF header takes 64 bytes in a 64-bit file and 52 in a 32-bit one, a section header 64
    // or 40.
    const std::size_t headSize = shape.wide ? 64 : 52;
    const std::size_t entSize = shape.wide ? 64 : 40;
    // The explicit length keeps the embedded zero bytes: one, nine characters of .shstrtab and
    // another make 11, so the section name starts at offset 11.
    const std::string names = std::string("\0.shstrtab\0", 11) + shape.sectionName + '\0';
    const std::size_t namesAt = headSize;
    const std::size_t blockAt = namesAt + names.size();
    const std::size_t sections = shape.withSection ? 3 : 2;
    // Rounds up to a multiple of 8 for the section headers. With a 92-byte block and the usual
    // name, a 64-bit file has 64 + 23 + 92 = 179, which becomes 184.
    const std::size_t shoff = (blockAt + shape.block.size() + 7) & ~std::size_t(7);
    // Zero filling also supplies the null section header that must come first in the table.
    Bytes d(shoff + sections * entSize, 0);
    std::memcpy(d.data(),
                "\x7F"
                "ELF",
                4);
    // Identification bytes: the class (2 for 64-bit, 1 for 32-bit), then little-endian data and
    // format version 1.
    d[4] = shape.wide ? 2 : 1;
    d[5] = 1;
    d[6] = 1;
    // The header fields in turn: offset of the section headers, size of one, their number, and the
    // index of the name table, which is section 1. Their places differ between the two classes.
    Put(d, shape.wide ? 0x28 : 0x20, shoff, shape.wide ? 8 : 4);
    Put(d, shape.wide ? 0x3A : 0x2E, entSize, 2);
    Put(d, shape.wide ? 0x3C : 0x30, sections, 2);
    Put(d, shape.wide ? 0x3E : 0x32, 1, 2);
    std::memcpy(d.data() + namesAt, names.data(), names.size());
    std::copy(shape.block.begin(), shape.block.end(), d.begin() + blockAt);
    auto section = [&](std::size_t i, std::uint32_t name, std::uint32_t type, std::uint64_t at,
                       std::uint64_t size) {
        const std::size_t h = shoff + i * entSize;
        Put(d, h, name, 4);
        Put(d, h + 4, type, 4);
        Put(d, h + (shape.wide ? 0x18 : 0x10), at, shape.wide ? 8 : 4);
        Put(d, h + (shape.wide ? 0x20 : 0x14), size, shape.wide ? 8 : 4);
    };
    // Type 3 is a string table and type 1 plain program data; the second argument is the offset of
    // the name in that table.
    section(1, 1, 3, namesAt, names.size());
    if (shape.withSection) {
        section(2, 11, 1, blockAt, shape.block.size());
    }
    return d;
}

std::wstring Write(const np::test::TempDir& dir, const std::string& name, const Bytes& bytes) {
    // The stream is a temporary, closed at the end of this statement, so the bytes are written out
    // before the path is returned.
    std::ofstream(dir / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return np::WidePath(dir / name);
}

Bytes Block(std::uint16_t a, std::uint16_t b, std::uint16_t c, std::uint16_t d) {
    const auto block = np::MakeVersionBlock(a, b, c, d);
    return Bytes(block.begin(), block.end());
}

// The fixed record of a file through the three system queries, as a version string; "" when any fails.
std::string VersionOf(const std::wstring& path) {
    // Starts at 7 so that the check for 0 proves the call writes the handle, even when it finds no
    // version.
    DWORD handle = 7;
    const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &handle);
    EXPECT_EQ(handle, 0u);
    if (size == 0) {
        return "";
    }
    std::vector<std::uint8_t> data(size);
    void* fixed = nullptr;
    UINT length = 0;
    if (!GetFileVersionInfoW(path.c_str(), handle, size, data.data()) ||
        !VerQueryValueW(data.data(), L"\\", &fixed, &length) || length != sizeof(VS_FIXEDFILEINFO)) {
        return "";
    }
    VS_FIXEDFILEINFO info;
    // Copied out because a pointer into a byte buffer promises no alignment for the structure.
    std::memcpy(&info, fixed, sizeof info);
    EXPECT_EQ(info.dwSignature, np::kFixedFileInfoSignature);
    EXPECT_EQ(info.dwProductVersionMS, info.dwFileVersionMS);
    return std::to_string(info.dwFileVersionMS >> 16) + "." + std::to_string(info.dwFileVersionMS & 0xFFFF) +
           "." + std::to_string(info.dwFileVersionLS >> 16) + "." +
           std::to_string(info.dwFileVersionLS & 0xFFFF);
}

TEST(VersionResource, OurOwnProgramCarriesTheProjectVersion) {
    const std::wstring self = np::WidePath(std::filesystem::read_symlink("/proc/self/exe").string());
    EXPECT_EQ(VersionOf(self), NP_VERSION_TEXT);
    std::string block;
    ASSERT_TRUE(np::ReadVersionBlock(self, block));
    // The fixed record of 52 bytes follows 40 bytes of block header.
    EXPECT_EQ(block.size(), 92u);
}

TEST(VersionResource, ElfFilesOfEveryShape) {
    struct Case {
        const char* what;
        ElfShape shape;
        std::string version;  // "" when no version is found
        DWORD lastError;
    };
    Bytes damaged = Block(1, 2, 3, 4);
    damaged[40] ^= 0xFF;  // signature
    Bytes cut = Block(1, 2, 3, 4);
    // 30 bytes end before the fixed record, which starts at 40.
    cut.resize(30);
    const Case cases[] = {
        {"64-bit program", {true, true, ".np_version", Block(1, 2, 3, 4)}, "1.2.3.4", 0},
        {"32-bit program", {false, true, ".np_version", Block(65535, 0, 9, 65535)}, "65535.0.9.65535", 0},
        {"no version section", {true, false, ".np_version", {}}, "", 0},
        {"a section of another name", {true, true, ".np_versio", Block(1, 2, 3, 4)}, "", 0},
        {"a damaged block", {true, true, ".np_version", damaged}, "", 13},
        {"a block cut short", {true, true, ".np_version", cut}, "", 13},
    };
    np::test::TempDir dir;
    int n = 0;
    for (const Case& c : cases) {
        const std::wstring path = Write(dir, "p" + std::to_string(n++), MakeElf(c.shape));
        // No row expects 99, so a query that leaves the last error untouched fails the check.
        SetLastError(99);
        EXPECT_EQ(VersionOf(path), c.version) << c.what;
        if (c.version.empty()) {
            EXPECT_EQ(GetLastError(), c.lastError) << c.what;
        }
    }
}

TEST(VersionResource, FilesThatAreNoProgramOrAreDamaged) {
    np::test::TempDir dir;
    Bytes cutHeaders = MakeElf({true, true, ".np_version", Block(1, 2, 3, 4)});
    cutHeaders.resize(cutHeaders.size() - 10);  // the last section header is cut
    Bytes farSection = MakeElf({true, true, ".np_version", Block(1, 2, 3, 4)});
    // The version section claims to lie beyond the end of the file.
    Put(farSection, farSection.size() - 64 + 0x18, 1u << 30, 8);
    Bytes hugeCount = MakeElf({true, true, ".np_version", Block(1, 2, 3, 4)});
    // Claims 65520 section headers of 64 bytes, about 4 MB, in a file of a few hundred bytes.
    Put(hugeCount, 0x3C, 0xFFF0, 2);
    const std::pair<const char*, Bytes> cases[] = {
        {"text", Bytes{'h', 'e', 'l', 'l', 'o'}},
        {"empty", Bytes{}},
        {"cut section headers", cutHeaders},
        {"section past the end", farSection},
        {"more sections than the file holds", hugeCount},
    };
    for (const auto& [what, bytes] : cases) {
        // The case label doubles as the file name, so labels must be unique and free of slashes.
        const std::wstring path = Write(dir, what, bytes);
        SetLastError(0);
        DWORD handle = 0;
        EXPECT_EQ(GetFileVersionInfoSizeW(path.c_str(), &handle), 0u) << what;
        EXPECT_EQ(GetLastError(), 13u) << what;
        std::string block;
        EXPECT_FALSE(np::ReadVersionBlock(path, block)) << what;
    }
    EXPECT_EQ(GetFileVersionInfoSizeW(np::WidePath(dir / "missing").c_str(), nullptr), 0u);
    EXPECT_EQ(GetLastError(), 13u);
}

TEST(VersionResource, QueriesOtherThanTheRootAreRefused) {
    const auto block = np::MakeVersionBlock(1, 2, 3, 4);
    void* fixed = nullptr;
    UINT length = 0;
    EXPECT_FALSE(VerQueryValueW(block.data(), L"\\StringFileInfo\\080404b0\\FileVersion", &fixed, &length));
    EXPECT_FALSE(VerQueryValueW(block.data(), nullptr, &fixed, &length));
    ASSERT_TRUE(VerQueryValueW(block.data(), L"\\", &fixed, &length));
    // The result points into the caller's block rather than to a copy, so it is valid only as long
    // as the block.
    EXPECT_EQ(static_cast<const std::uint8_t*>(fixed), block.data() + 40);
}

}  // namespace
