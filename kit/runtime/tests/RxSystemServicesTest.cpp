/*
 * Checks file queries against a real temporary folder, the big font table, and the replaceable
 * trace and assert hooks together with starting and stopping the runtime. Hooks and the services
 * pointer are global state, so the last test puts them back to null before it ends.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "kit/runtime/RxSystemServices.h"

namespace {

TEST(RxSystemServices, FileAccessOnRealFilesOnly) {
    auto dir = std::filesystem::temp_directory_path() / "kdb_sysservices_test";
    std::filesystem::create_directories(dir);
    auto file = dir / "a.dwg";
    // The unnamed stream closes at the end of the statement, so all five bytes are written before
    // the size is asked for.
    std::ofstream(file) << "12345";
    ExSystemServices services;
    EXPECT_TRUE(services.accessFile(OdString::fromUtf8(file.string())));
    EXPECT_EQ(services.getFileSize(OdString::fromUtf8(file.string())), 5);
    EXPECT_FALSE(services.accessFile(OdString::fromUtf8((dir / "missing.dwg").string())));
    EXPECT_FALSE(services.accessFile(OdString::fromUtf8(dir.string())));  // a folder is not a file
    // A missing file gives -1, which keeps it apart from an empty file of size 0.
    EXPECT_EQ(services.getFileSize(OdString::fromUtf8((dir / "missing.dwg").string())), -1);
    EXPECT_NE(services.createGuid(), services.createGuid());
    std::filesystem::remove_all(dir);
}

TEST(RxSystemServices, BigFontsByIndexAndNameWithoutExtension) {
    odrxRegisterBigFont(L"gbcbig.shx", 5);
    odrxRegisterBigFont(L"chineset", 2);
    odrxRegisterBigFont(L"GBCBIG.SHX", 1);  // registered already: keeps 5
    EXPECT_EQ(odrxBigFontIndex(L"gbcbig"), 5);
    EXPECT_EQ(odrxBigFontIndex(L"chineset.shx"), 2);
    EXPECT_EQ(odrxBigFontIndex(L"whgtxt.shx"), -1);
}

// The hooks are plain function pointers without a context argument, so the counts live at
// namespace scope.
int g_traces = 0;
void countTrace(const wchar_t*) {
    ++g_traces;
}
int g_asserts = 0;
void countAssert(const char*, const char*, int) {
    ++g_asserts;
}
// Lets through reports with a null or empty group; the one marked "WarnVis" is therefore not
// counted.
bool onlyUnnamedGroups(const char* group) {
    return !group || !*group;
}

TEST(RxSystemServices, TraceAndAssertHooksCanSilenceTheKit) {
    odSetTraceFunc(&countTrace);
    odSetAssertFunc(&countAssert);
    odSetCheckAssertGroupFunc(&onlyUnnamedGroups);
    odTrace(L"x");
    odAssertReport("a", __FILE__, __LINE__);
    odAssertReport("b", __FILE__, __LINE__, "WarnVis");
    EXPECT_EQ(g_traces, 1);
    EXPECT_EQ(g_asserts, 1);
    odSetTraceFunc(nullptr);
    odSetAssertFunc(nullptr);
    odSetCheckAssertGroupFunc(nullptr);
    odTrace(L"y");
    EXPECT_EQ(g_traces, 1);

    ExSystemServices services;
    odrxInitialize(&services);
    EXPECT_TRUE(odrxIsInitialized());
    EXPECT_EQ(odrxSystemServices(), &services);
    // Must come before services goes out of scope, as the runtime holds its address.
    odrxUninitialize();
    EXPECT_FALSE(odrxIsInitialized());
    EXPECT_EQ(odrxSystemServices(), nullptr);
}

}  // namespace
