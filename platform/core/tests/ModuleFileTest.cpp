#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/core/FileSystem.h"
#include "platform/core/Module.h"
#include "platform/core/Path.h"
#include "platform/core/WinError.h"
#include "platform/core/tests/TempDir.h"

namespace {

namespace fs = std::filesystem;
using AnswerFn = int (*)();

int Answer(HMODULE module) {
    auto fn = reinterpret_cast<AnswerFn>(GetProcAddress(module, "NpModuleAnswer"));
    return fn ? fn() : -1;
}

TEST(SharedLibrary, PathLoadsFileAndExportsItsSymbols) {
    np::test::TempDir dir;
    const std::string copy = dir / "Answer.so";
    fs::copy_file(NP_ANSWER_MODULE_2, copy);
    HMODULE module = LoadLibraryW(np::WidePath(copy).c_str());
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(Answer(module), 2);
    EXPECT_EQ(GetProcAddress(module, "NoSuchExport"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);
    // A second load is the same library, and each load has its own free.
    HMODULE again = LoadLibraryW(np::WidePath(copy).c_str());
    EXPECT_EQ(again, module);
    EXPECT_TRUE(FreeLibrary(again));
    EXPECT_EQ(Answer(module), 2);
    EXPECT_TRUE(FreeLibrary(module));
}

TEST(SharedLibrary, MissingOrForeignFileDoesNotLoad) {
    np::test::TempDir dir;
    EXPECT_EQ(LoadLibraryW(np::WidePath(dir / "none.so").c_str()), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
    const std::string text = dir / "text.so";
    std::ofstream(text) << "not a library";
    EXPECT_EQ(LoadLibraryW(np::WidePath(text).c_str()), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_BAD_EXE_FORMAT);
    // A bare name is still one of the registered system libraries, never a file.
    EXPECT_EQ(LoadLibraryW(L"Answer.so"), nullptr);
}

// The file that was opened (and could have been checked through the handle) is the one loaded,
// even after another file took its name.
TEST(SharedLibrary, OpenHandleLoadsTheOpenedFileNotTheNewOneAtItsPath) {
    np::test::TempDir dir;
    const std::string path = dir / "Plugin.so";
    fs::copy_file(NP_ANSWER_MODULE_1, path);
    HANDLE file = CreateFileW(np::WidePath(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    fs::copy_file(NP_ANSWER_MODULE_2, dir / "other.so");
    fs::rename(dir / "other.so", path);
    HMODULE module = np::LoadLibraryFromFile(file);
    CloseHandle(file);
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(Answer(module), 1);

    // The next file opened may get the same descriptor number: it still loads itself.
    HANDLE second = CreateFileW(np::WidePath(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(second, INVALID_HANDLE_VALUE);
    HMODULE other = np::LoadLibraryFromFile(second);
    CloseHandle(second);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(Answer(other), 2);
    EXPECT_TRUE(FreeLibrary(other));
    EXPECT_TRUE(FreeLibrary(module));
    EXPECT_EQ(np::LoadLibraryFromFile(nullptr), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

}  // namespace
