/*
 * Points HOME, the XDG variables and NP_MACHINE_DIR into a temporary folder, asks the shell folder
 * calls for their paths and compares the answers with that layout. The variables have to be set
 * before the first call, since the expected paths are built from them. The remaining tests cover
 * the running program's own path and the lookup of registered functions by library and name.
 */
#include "platform/core/KnownFolders.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/core/Com.h"
#include "platform/core/FileSystem.h"
#include "platform/core/Module.h"
#include "platform/core/tests/TempDir.h"

namespace {

TEST(KnownFolders, MapToXdgFoldersAndAreCreated) {
    np::test::TempDir home;
    np::test::ScopedEnv h("HOME", home.path());
    np::test::ScopedEnv data("XDG_DATA_HOME", home / "data");
    np::test::ScopedEnv state("XDG_STATE_HOME", home / "state");
    np::test::ScopedEnv config("XDG_CONFIG_HOME", home / "config");
    np::test::ScopedEnv machine("NP_MACHINE_DIR", home / "machine");
    std::filesystem::create_directories(home / "config");
    // $HOME is written literally, so the expected 文档 path holds only if the reader of this file
    // expands it and skips the comment line. Desktop and Public have no entry here and are
    // expected under their plain names in HOME.
    std::ofstream(home / "config/user-dirs.dirs") << "# comment\nXDG_DOCUMENTS_DIR=\"$HOME/文档\"\n";
    struct Case {
        int csidl;
        std::string want;
    };
    const Case cases[] = {
        {CSIDL_APPDATA, home / "data"},
        {CSIDL_LOCAL_APPDATA, home / "state"},
        {CSIDL_PERSONAL, home / "文档"},
        {CSIDL_DESKTOPDIRECTORY, home / "Desktop"},
        {CSIDL_COMMON_DOCUMENTS, home / "Public"},
        {CSIDL_COMMON_APPDATA, home / "machine"},
        {CSIDL_APPDATA | CSIDL_FLAG_CREATE, home / "data"},
    };
    for (const Case& c : cases) {
        wchar_t path[MAX_PATH];
        ASSERT_EQ(SHGetFolderPathW(nullptr, c.csidl, nullptr, SHGFP_TYPE_CURRENT, path), S_OK) << c.csidl;
        EXPECT_EQ(np::PosixPath(path), c.want);
        // The test itself creates only the config folder, so this holds because the call makes the
        // folder, with or without CSIDL_FLAG_CREATE.
        EXPECT_TRUE(PathIsDirectoryW(path)) << c.want;
    }
    wchar_t path[MAX_PATH];
    EXPECT_EQ(SHGetFolderPathW(nullptr, 0x77, nullptr, 0, path), E_INVALIDARG);
    LPWSTR known = nullptr;
    // The call allocates the string, so it is released with CoTaskMemFree, after the comparison
    // has read it.
    ASSERT_EQ(SHGetKnownFolderPath(FOLDERID_Documents, 0, nullptr, &known), S_OK);
    EXPECT_EQ(np::PosixPath(known), home / "文档");
    CoTaskMemFree(known);
}

TEST(Module, ProgramFolderIsTheExecutablesFolder) {
    wchar_t path[1024];
    DWORD n = GetModuleFileNameW(nullptr, path, 1024);
    ASSERT_GT(n, 0u);
    EXPECT_TRUE(PathFileExistsW(path));
    std::wstring dir = np::ProgramDirectory();
    // rfind from position 0 is a prefix test. The added slash keeps /opt/app from matching
    // /opt/app2/x.
    EXPECT_EQ(std::wstring(path).rfind(dir + L"/", 0), 0u);
    wchar_t small[4];
    // A return equal to the buffer size means the path was cut: three characters and the
    // terminator fill the four places.
    EXPECT_EQ(GetModuleFileNameW(nullptr, small, 4), 4u);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(small[3], L'\0');
}

int WINAPI FakeAwareness(int) {
    return 0;
}

TEST(Module, RegisteredFunctionsAreFoundByLibraryAndName) {
    np::RegisterProcAddress(L"user32.dll", "SetProcessDpiAwarenessInternal",
                            reinterpret_cast<FARPROC>(&FakeAwareness));
    // Registered as user32.dll but asked for as USER32: neither case nor the missing extension
    // matters.
    HMODULE user32 = LoadLibraryW(L"USER32");
    ASSERT_NE(user32, nullptr);
    EXPECT_EQ(GetModuleHandleW(L"user32.dll"), user32);
    auto fn = reinterpret_cast<int(WINAPI*)(int)>(GetProcAddress(user32, "SetProcessDpiAwarenessInternal"));
    ASSERT_NE(fn, nullptr);
    EXPECT_EQ(fn(2), 0);
    EXPECT_EQ(GetProcAddress(user32, "SetProcessDPIAware"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);
    EXPECT_EQ(LoadLibraryW(L"Riched20.dll"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
    EXPECT_TRUE(FreeLibrary(user32));
}

}  // namespace
