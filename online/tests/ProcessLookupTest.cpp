#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "online/ProcessLookup.h"
#include "platform/core/ChildProcess.h"
#include "platform/core/Path.h"
#include "platform/core/Process.h"
#include "platform/core/WinError.h"

namespace fs = std::filesystem;

namespace {

void Put16(std::vector<std::uint8_t>& d, std::size_t at, std::uint32_t v) {
    d[at] = static_cast<std::uint8_t>(v);
    d[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
void Put32(std::vector<std::uint8_t>& d, std::size_t at, std::uint32_t v) {
    Put16(d, at, v & 0xFFFF);
    Put16(d, at + 2, v >> 16);
}

// A minimal 64-bit PE image with one resource section holding a version block of 92 bytes
// (VS_VERSION_INFO and its fixed part, file version 2.0.6.8).
std::vector<std::uint8_t> MakeImage(bool withVersion, std::uint32_t signature = 0xFEEF04BD) {
    std::vector<std::uint8_t> d(0x400, 0);
    d[0] = 'M';
    d[1] = 'Z';
    Put32(d, 0x3C, 0x40);
    std::memcpy(&d[0x40], "PE\0\0", 4);
    Put16(d, 0x44, 0x8664);
    Put16(d, 0x46, 1);    // sections
    Put16(d, 0x54, 240);  // optional header size
    const std::size_t opt = 0x58;
    Put16(d, opt, 0x20B);
    Put32(d, opt + 108, 16);
    if (withVersion) {
        Put32(d, opt + 112 + 16, 0x1000);  // resource directory
        Put32(d, opt + 112 + 20, 0x100);
    }
    const std::size_t sec = opt + 240;
    std::memcpy(&d[sec], ".rsrc", 5);
    Put32(d, sec + 8, 0x200);
    Put32(d, sec + 12, 0x1000);
    Put32(d, sec + 16, 0x200);
    Put32(d, sec + 20, 0x200);
    const std::size_t r = 0x200;
    // Type 16 -> id 1 -> language 0x804 -> data entry.
    Put16(d, r + 14, 1);
    Put32(d, r + 16, 16);
    Put32(d, r + 20, 0x80000000u | 0x18);
    Put16(d, r + 0x18 + 14, 1);
    Put32(d, r + 0x18 + 16, 1);
    Put32(d, r + 0x18 + 20, 0x80000000u | 0x30);
    Put16(d, r + 0x30 + 14, 1);
    Put32(d, r + 0x30 + 16, 0x804);
    Put32(d, r + 0x30 + 20, 0x48);
    Put32(d, r + 0x48, 0x1060);  // data address
    Put32(d, r + 0x48 + 4, 92);
    const std::size_t v = r + 0x60;
    Put16(d, v, 92);
    Put16(d, v + 2, 52);
    const char16_t key[] = u"VS_VERSION_INFO";
    for (std::size_t i = 0; i < 15; ++i) {
        Put16(d, v + 6 + 2 * i, key[i]);
    }
    Put32(d, v + 40, signature);
    Put32(d, v + 48, 0x00020000);  // file version 2.0
    Put32(d, v + 52, 0x00060008);  // .6.8
    return d;
}

class VersionResourceTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_dir = fs::temp_directory_path() / ("np_ver_" + std::to_string(GetCurrentProcessId()));
        fs::create_directories(m_dir);
    }
    void TearDown() override { fs::remove_all(m_dir); }
    std::wstring Write(const std::string& name, const std::vector<std::uint8_t>& bytes) {
        std::ofstream(m_dir / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return np::WidePath((m_dir / name).string());
    }
    fs::path m_dir;
};

}  // namespace

TEST_F(VersionResourceTest, SizeAndErrorsByKindOfFile) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        DWORD size;
        DWORD error;
    };
    const std::vector<std::uint8_t> text = {'h', 'e', 'l', 'l', 'o'};
    const Case cases[] = {
        {"good.exe", MakeImage(true), 92 * 2 + 4, 0},
        {"plain.exe", MakeImage(false), 0, 0},
        {"damaged.exe", MakeImage(true, 0x12345678), 0, 13},
        {"text.txt", text, 0, 13},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::wstring path = Write(c.name, c.bytes);
        DWORD handle = 77;
        SetLastError(999);
        EXPECT_EQ(GetVersionResourceSize(path, &handle), c.size);
        EXPECT_EQ(GetLastError(), c.error);
        EXPECT_EQ(handle, 0u);
    }
}

TEST_F(VersionResourceTest, BlockCopiedWholeOrCutWithMarker) {
    const std::wstring path = Write("good.exe", MakeImage(true));
    std::vector<std::uint8_t> whole(188, 0xAA);
    ASSERT_TRUE(ReadVersionResource(path, 0, 188, whole.data()));
    EXPECT_EQ(whole[0] | whole[1] << 8, 92);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(&whole[92]), 4), "FE2X");
    EXPECT_EQ(whole[52] | whole[53] << 8, 8);  // the last part of the file version

    std::vector<std::uint8_t> cut(60, 0xAA);
    ASSERT_TRUE(ReadVersionResource(path, 0, 60, cut.data()));
    EXPECT_EQ(cut[0] | cut[1] << 8, 26);  // 60 / 2 - 4 bytes copied, and so recorded
    EXPECT_EQ(std::string(reinterpret_cast<char*>(&cut[26]), 4), "FE2X");

    std::uint8_t tiny[7];
    SetLastError(0);
    EXPECT_FALSE(ReadVersionResource(path, 0, 7, tiny));
    EXPECT_EQ(GetLastError(), 122u);
    EXPECT_FALSE(ReadVersionResource(Write("plain.exe", MakeImage(false)), 0, 188, whole.data()));
}

TEST(ProcessLookup, FindsEveryProcessOfTheExecutable) {
    // A copy of its own, so that helpers other tests run at the same time are not counted.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("np_lookup_" + std::to_string(GetCurrentProcessId()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    const std::string helper = (folder / "online_test_helper").string();
    std::filesystem::copy_file(NP_ONLINE_TEST_HELPER, helper);
    // Each helper waits for the end of its input, which stays open until the lookup is done.
    std::vector<std::unique_ptr<np::CChildProcess>> children;
    for (int i = 0; i < 2; ++i) {
        np::TChildOptions options;
        options.feedInput = true;
        children.push_back(std::make_unique<np::CChildProcess>());
        ASSERT_TRUE(children.back()->Start({helper, "wait"}, options));
    }
    std::set<DWORD> ids = {12345678};
    EXPECT_TRUE(FindProcessesByImagePath(np::WidePath(helper), ids));
    EXPECT_EQ(ids, (std::set<DWORD>{static_cast<DWORD>(children[0]->Id()), static_cast<DWORD>(children[1]->Id())}));

    std::set<DWORD> none;
    EXPECT_FALSE(FindProcessesByImagePath(L"", none));
    EXPECT_FALSE(FindProcessesByImagePath(np::WidePath(helper + ".missing"), none));
    for (auto& child : children) {
        child->CloseInput();
        child->Wait();
    }
    std::filesystem::remove_all(folder);
}
