#include <cstring>
#include <thread>

#include "WinTestSupport.h"
#include "platform/core/GlobalMemory.h"
#include "platform/gdi/Gdi.h"

namespace np::win::testing {
namespace {

using Clipboard = WinTest;

HGLOBAL Text(const std::wstring& s) {
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, (s.size() + 1) * sizeof(wchar_t));
    std::memcpy(GlobalLock(h), s.c_str(), (s.size() + 1) * sizeof(wchar_t));
    GlobalUnlock(h);
    return h;
}

TEST_F(Clipboard, UnicodeTextComesBackAndAsGbkText) {
    HWND owner = CreateRecorder(WS_POPUP, 0, 0, 1, 1);
    ASSERT_TRUE(OpenClipboard(owner));
    ASSERT_TRUE(EmptyClipboard());
    ASSERT_TRUE(SetClipboardData(CF_UNICODETEXT, Text(L"图层 A")));
    ASSERT_TRUE(CloseClipboard());
    EXPECT_EQ(GetClipboardOwner(), owner);
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_UNICODETEXT));
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_TEXT));
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_BITMAP));
    ASSERT_TRUE(OpenClipboard(nullptr));
    HANDLE wide = GetClipboardData(CF_UNICODETEXT);
    ASSERT_TRUE(wide);
    EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(GlobalLock(wide))), L"图层 A");
    GlobalUnlock(wide);
    HANDLE ansi = GetClipboardData(CF_TEXT);
    ASSERT_TRUE(ansi);
    EXPECT_EQ(std::string(static_cast<const char*>(GlobalLock(ansi))), "\xCD\xBC\xB2\xE3 A");  // GBK
    GlobalUnlock(ansi);
    CloseClipboard();
}

TEST_F(Clipboard, OneOpenerAtATimeAndDataNeedsItOpen) {
    HWND owner = CreateRecorder(WS_POPUP, 0, 0, 1, 1);
    EXPECT_EQ(SetClipboardData(CF_UNICODETEXT, nullptr), nullptr) << "not open";
    ASSERT_TRUE(OpenClipboard(owner));
    BOOL otherOpened = TRUE;
    std::thread other([&] { otherOpened = OpenClipboard(nullptr); });
    other.join();
    EXPECT_FALSE(otherOpened);
    CloseClipboard();
    EXPECT_FALSE(CloseClipboard());
}

TEST_F(Clipboard, EmptyingTellsThePreviousOwner) {
    HWND first = CreateRecorder(WS_POPUP, 0, 0, 1, 1);
    HWND second = CreateRecorder(WS_POPUP, 0, 0, 1, 1);
    OpenClipboard(first);
    EmptyClipboard();
    SetClipboardData(CF_UNICODETEXT, Text(L"a"));
    CloseClipboard();
    Log().clear();
    OpenClipboard(second);
    EmptyClipboard();
    EXPECT_EQ(CountClipboardFormats(), 0);
    CloseClipboard();
    EXPECT_EQ(Only(WM_DESTROYCLIPBOARD, first).size(), 1u);
    EXPECT_EQ(GetClipboardOwner(), second);
}

TEST_F(Clipboard, RegisteredFormatsAreNamedAndShared) {
    UINT a = RegisterClipboardFormatW(L"NorvoPlanora Entities");
    ASSERT_GE(a, 0xC000u);
    EXPECT_EQ(RegisterClipboardFormatW(L"norvoplanora entities"), a);
    wchar_t name[64];
    ASSERT_GT(GetClipboardFormatNameW(a, name, 64), 0);
    EXPECT_EQ(std::wstring(name), L"NorvoPlanora Entities");
    EXPECT_EQ(GetClipboardFormatNameW(CF_TEXT, name, 64), 0);
    HWND owner = CreateRecorder(WS_POPUP, 0, 0, 1, 1);
    OpenClipboard(owner);
    EmptyClipboard();
    const char bytes[] = "\x01\x02\x03";
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 3);
    std::memcpy(GlobalLock(h), bytes, 3);
    GlobalUnlock(h);
    SetClipboardData(a, h);
    SetClipboardData(CF_UNICODETEXT, Text(L"x"));
    EXPECT_EQ(EnumClipboardFormats(0), a);
    EXPECT_EQ(EnumClipboardFormats(a), CF_UNICODETEXT);
    EXPECT_EQ(EnumClipboardFormats(CF_UNICODETEXT), 0u);
    CloseClipboard();
    EXPECT_TRUE(IsClipboardFormatAvailable(a));
}

}  // namespace
}  // namespace np::win::testing

namespace np::win::testing {
namespace {

TEST_F(Clipboard, BitmapsBelongToTheClipboardOnceSet) {
    HWND owner = CreateRecorder(WS_POPUP, 0, 0, 1, 1);
    HBITMAP bitmap = CreateBitmap(4, 4, 1, 32, nullptr);
    ASSERT_TRUE(bitmap);
    OpenClipboard(owner);
    EmptyClipboard();
    SetClipboardData(CF_BITMAP, bitmap);
    CloseClipboard();
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_BITMAP));
    OpenClipboard(owner);
    EXPECT_EQ(GetClipboardData(CF_BITMAP), bitmap);
    EmptyClipboard();
    CloseClipboard();
    EXPECT_EQ(GetObjectType(bitmap), 0u) << "emptying the clipboard deleted the bitmap";
}

}  // namespace
}  // namespace np::win::testing
