// The clipboard with other X programs beyond text: the program's registered drawing formats as
// targets of their own names, file lists as text/uri-list, both ways with xclip, and an owner that
// never answers costing one bounded wait.
// gtest before Xlib: Xlib defines macros (None, Bool) that gtest uses as names.
#include "X11TestFixture.h"
// clang-format off
#include <X11/Xlib.h>
// clang-format on
#include <unistd.h>

#include <cstring>

#include "platform/core/GlobalMemory.h"
#include "platform/win/FileDrop.h"

namespace np::win::testing {
namespace {

constexpr const char* kXclip = "/usr/bin/xclip";

class X11ClipboardFormats : public X11Fixture {
protected:
    void SetUp() override {
        X11Fixture::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        if (::access(kXclip, X_OK) != 0) {
            GTEST_SKIP() << "xclip is not installed";
        }
        m_window = CreateRecorder(WS_POPUP | WS_VISIBLE, 10, 10, 100, 100);
        test::PumpUntilIdle();
    }

    // Puts the bytes on our clipboard in the format.
    void Copy(UINT format, const std::string& bytes) {
        ASSERT_TRUE(OpenClipboard(m_window));
        EmptyClipboard();
        HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
        std::memcpy(GlobalLock(block), bytes.data(), bytes.size());
        GlobalUnlock(block);
        SetClipboardData(format, block);
        CloseClipboard();
    }

    std::string Paste(UINT format) {
        std::string bytes;
        if (!OpenClipboard(m_window)) {
            return "<not opened>";
        }
        if (HANDLE h = GetClipboardData(format)) {
            bytes.assign(static_cast<const char*>(GlobalLock(h)), GlobalSize(h));
            GlobalUnlock(h);
        } else {
            bytes = "<none>";
        }
        CloseClipboard();
        return bytes;
    }

    HWND m_window = nullptr;
};

const std::string kDrawing("\x01\x00QZ-ENTITIES\x00\xff\x7f", 17);

TEST_F(X11ClipboardFormats, RegisteredFormatGoesToOtherProgramsUnderItsName) {
    const UINT format = RegisterClipboardFormatW(L"NorvoPlanora Drawing");
    Copy(format, kDrawing);
    auto targets = Output({kXclip, "-o", "-selection", "clipboard", "-t", "TARGETS"});
    ASSERT_TRUE(targets);
    EXPECT_NE(targets->find("NorvoPlanora Drawing"), std::string::npos) << *targets;
    auto bytes = Output({kXclip, "-o", "-selection", "clipboard", "-t", "NorvoPlanora Drawing"});
    ASSERT_TRUE(bytes);
    EXPECT_EQ(*bytes, kDrawing);
}

TEST_F(X11ClipboardFormats, RegisteredFormatComesFromOtherPrograms) {
    const UINT format = RegisterClipboardFormatW(L"NorvoPlanora Drawing");
    OfferFromXclip(kDrawing, "NorvoPlanora Drawing");
    ASSERT_TRUE(OpenClipboard(m_window));
    EXPECT_TRUE(IsClipboardFormatAvailable(format));
    CloseClipboard();
    EXPECT_EQ(Paste(format), kDrawing);
}

TEST_F(X11ClipboardFormats, FileListsTravelAsUriLists) {
    HDROP files = MakeDropHandle({L"/tmp/a b.dwg", L"/tmp/图纸.dxf"}, POINT{0, 0}, false);
    ASSERT_TRUE(OpenClipboard(m_window));
    EmptyClipboard();
    SetClipboardData(CF_HDROP, files);
    CloseClipboard();
    const std::string uris = "file:///tmp/a%20b.dwg\r\nfile:///tmp/%E5%9B%BE%E7%BA%B8.dxf\r\n";
    auto list = Output({kXclip, "-o", "-selection", "clipboard", "-t", "text/uri-list"});
    ASSERT_TRUE(list);
    EXPECT_EQ(*list, uris);
    auto gnome = Output({kXclip, "-o", "-selection", "clipboard", "-t", "x-special/gnome-copied-files"});
    ASSERT_TRUE(gnome);
    EXPECT_EQ(*gnome, "copy\nfile:///tmp/a%20b.dwg\nfile:///tmp/%E5%9B%BE%E7%BA%B8.dxf");

    // From a file manager: local files only.
    OfferFromXclip("file:///tmp/x.dwg\r\nhttp://example.com/y.dwg\r\nfile://elsewhere/z.dwg\r\n",
                   "text/uri-list");
    ASSERT_TRUE(OpenClipboard(m_window));
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_HDROP));
    auto drop = static_cast<HDROP>(GetClipboardData(CF_HDROP));
    ASSERT_TRUE(drop);
    ASSERT_EQ(DragQueryFileW(drop, 0xFFFFFFFFu, nullptr, 0), 1u);
    wchar_t path[64];
    DragQueryFileW(drop, 0, path, 64);
    EXPECT_STREQ(path, L"/tmp/x.dwg");
    CloseClipboard();

    OfferFromXclip("http://example.com/only-remote.dwg\r\n", "text/uri-list");
    ASSERT_TRUE(OpenClipboard(m_window));
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_HDROP));
    EXPECT_EQ(GetClipboardData(CF_HDROP), nullptr);
    CloseClipboard();
}

TEST_F(X11ClipboardFormats, AnOwnerThatNeverAnswersCostsOneBoundedWait) {
    // Another client takes the clipboard and never serves it.
    Display* other = Other();
    ASSERT_NE(other, nullptr);
    const ::Window silent = XCreateSimpleWindow(other, DefaultRootWindow(other), 0, 0, 1, 1, 0, 0, 0);
    XSetSelectionOwner(other, XInternAtom(other, "CLIPBOARD", False), silent, CurrentTime);
    XSync(other, False);
    const UINT format = RegisterClipboardFormatW(L"NorvoPlanora Drawing");
    EXPECT_EQ(Paste(format), "<none>");
    EXPECT_EQ(Paste(CF_HDROP), "<none>");
    XDestroyWindow(other, silent);
    XSync(other, False);
}

}  // namespace
}  // namespace np::win::testing
