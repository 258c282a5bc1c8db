// The X11 backend with the desktop around it: typed text through the input method (Xlib's local one
// on the test's own Xvfb) into an EDIT control, and the CLIPBOARD selection shared with xclip.
// gtest before Xlib: Xlib defines macros (None, Bool) that gtest uses as names.
#include "X11TestFixture.h"
// clang-format off
#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <X11/keysym.h>
// clang-format on
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <optional>

#include "platform/core/CodePage.h"
#include "platform/core/GlobalMemory.h"
#include "platform/win/EditControl.h"
#include "platform/win/X11Input.h"
#include "platform/win/testing/XvfbSession.h"

namespace np::win::testing {
namespace {

using np::xtest::kXdotool;

constexpr const char* kXclip = "/usr/bin/xclip";

class X11Desktop : public X11Fixture {
protected:
    void SetUp() override {
        X11Fixture::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        if (::access(kXclip, X_OK) != 0) {
            GTEST_SKIP() << "xclip is not installed (scripts/setup installs it)";
        }
        m_other = Other();
        ASSERT_NE(m_other, nullptr);
        m_clipboard = XInternAtom(m_other, "CLIPBOARD", False);
        // The clipboard outlives a display: what earlier tests left on it must not answer here.
        ASSERT_TRUE(OpenClipboard(nullptr));
        EmptyClipboard();
        CloseClipboard();
    }

    void OfferFromXclip(const std::string& bytes, const std::string& target = "UTF8_STRING") {
        X11Fixture::OfferFromXclip(bytes, target);
    }

    Display* m_other = nullptr;  // another client of the server, as another program is
    Atom m_clipboard = 0;
};

// Binds keysyms to keys of their own that have none, so xdotool types them with a key that stays
// bound: it would otherwise bind a spare key for a moment and restore the map before this process,
// busy running xdotool, reads the key.
bool GiveKeysTo(const std::string& name, const std::vector<KeySym>& syms) {
    Display* display = XOpenDisplay(name.c_str());
    if (!display) {
        return false;
    }
    int first = 0;
    int last = 0;
    XDisplayKeycodes(display, &first, &last);
    int perKey = 0;
    KeySym* map = XGetKeyboardMapping(display, static_cast<KeyCode>(first), last - first + 1, &perKey);
    size_t next = 0;
    for (int code = last; code >= first && next < syms.size() && map; --code) {
        bool empty = true;
        for (int i = 0; i < perKey; ++i) {
            empty = empty && map[(code - first) * perKey + i] == NoSymbol;
        }
        if (empty) {
            KeySym sym = syms[next++];
            XChangeKeyboardMapping(display, code, 1, &sym, 1);
        }
    }
    if (map) {
        XFree(map);
    }
    XSync(display, False);
    XCloseDisplay(display);
    return next == syms.size();
}

std::wstring TextOf(HWND hwnd) {
    wchar_t buf[256] = {};
    GetWindowTextW(hwnd, buf, 256);
    return buf;
}

std::wstring ClipboardUnicode() {
    std::wstring text;
    if (!OpenClipboard(nullptr)) {
        return L"<not opened>";
    }
    if (HANDLE h = GetClipboardData(CF_UNICODETEXT)) {
        text = static_cast<const wchar_t*>(GlobalLock(h));
        GlobalUnlock(h);
    } else {
        text = L"<none>";
    }
    CloseClipboard();
    return text;
}

HGLOBAL Block(const void* data, size_t bytes) {
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes);
    std::memcpy(GlobalLock(block), data, bytes);
    GlobalUnlock(block);
    return block;
}

void Copy(HWND owner, const std::wstring& text, const std::string& rtf = {}) {
    ASSERT_TRUE(OpenClipboard(owner));
    EmptyClipboard();
    SetClipboardData(CF_UNICODETEXT, Block(text.c_str(), (text.size() + 1) * sizeof(wchar_t)));
    if (!rtf.empty()) {
        SetClipboardData(RegisterClipboardFormatW(L"Rich Text Format"), Block(rtf.c_str(), rtf.size() + 1));
    }
    CloseClipboard();
}

TEST_F(X11Desktop, TypedChineseTextReachesAnEditControlThroughTheInputMethod) {
    EXPECT_TRUE(X11InputMethodOpen()) << "with no input method server Xlib gives its local one";
    // The input locale is for characters only: numbers are still written the C way.
    EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
    char number[16];
    std::snprintf(number, sizeof number, "%.1f", 1.5);
    EXPECT_STREQ(number, "1.5");
    EXPECT_STRNE(std::setlocale(LC_CTYPE, nullptr), "C") << "a C process gets a locale input methods can use";
    HWND top = CreateRecorder(WS_POPUP | WS_VISIBLE, 20, 20, 320, 80, nullptr, 0, L"输入");
    ASSERT_TRUE(top);
    HWND edit = CreateWindowExW(0, kEditClassName, L"", WS_CHILD | WS_VISIBLE, 10, 10, 280, 30, top, nullptr,
                                nullptr, nullptr);
    ASSERT_TRUE(edit);
    SetFocus(edit);
    test::PumpUntilIdle();
    ASSERT_TRUE(test::PumpUntil([&] {
        ::Window focus = 0;
        int revert = 0;
        XGetInputFocus(m_other, &focus, &revert);
        return focus != None && focus != PointerRoot;
    })) << "our window has the display's keyboard";

    // 图, 纸 and a character beyond the 16-bit range (U+1F600).
    ASSERT_TRUE(GiveKeysTo(m_display, {0x10056FE, 0x1007EB8, 0x101F600}));
    ASSERT_TRUE(np::xtest::RunTool({kXdotool, "type", "图纸😀 ok"}, m_display));
    EXPECT_TRUE(test::PumpUntil([&] { return TextOf(edit) == L"图纸\U0001F600 ok"; }))
        << np::Utf8FromWide(TextOf(edit));

    // Wide characters are whole code points here, so the character beyond 16 bits comes as one
    // WM_CHAR (an EDIT control would otherwise store two halves of a pair as two characters).
    SetFocus(top);
    test::PumpUntilIdle();
    Log().clear();
    ASSERT_TRUE(np::xtest::RunTool({kXdotool, "type", "😀纸"}, m_display));
    ASSERT_TRUE(test::PumpUntil([&] { return Only(WM_CHAR, top).size() >= 2; }));
    auto chars = Only(WM_CHAR, top);
    ASSERT_EQ(chars.size(), 2u);
    EXPECT_EQ(chars[0].wParam, 0x1F600u);
    EXPECT_EQ(chars[1].wParam, 0x7EB8u);
}

TEST_F(X11Desktop, TheInputMethodComposesDeadKeysIntoOneCharacter) {
    // The local input method takes the dead key and the letter and gives back the composed
    // character: what it takes must not also arrive as keys of their own.
    HWND top = CreateRecorder(WS_POPUP | WS_VISIBLE, 20, 20, 120, 60, nullptr, 0, L"组合");
    ASSERT_TRUE(top);
    test::PumpUntilIdle();
    ASSERT_TRUE(GiveKeysTo(m_display, {XK_dead_acute}));
    Log().clear();
    ASSERT_TRUE(np::xtest::RunTool({kXdotool, "key", "dead_acute", "e"}, m_display));
    ASSERT_TRUE(test::PumpUntil([&] { return !Only(WM_CHAR, top).empty(); }));
    test::PumpUntilIdle();
    auto chars = Only(WM_CHAR, top);
    ASSERT_EQ(chars.size(), 1u);
    EXPECT_EQ(chars[0].wParam, 0xE9u) << "é";
    EXPECT_TRUE(Only(WM_KEYDOWN, top).empty()) << "the letter went into the composition";
}

TEST_F(X11Desktop, WithoutTheUsersInputMethodKeysStillType) {
    // The user names an input method server that is not running: keys are read plainly.
    SelectBackend(BackendKind::Headless);
    ::setenv("XMODIFIERS", "@im=np-not-running", 1);
    const bool switched = UseServer();
    ::unsetenv("XMODIFIERS");
    ASSERT_TRUE(switched);
    EXPECT_FALSE(X11InputMethodOpen());
    HWND top = CreateRecorder(WS_POPUP | WS_VISIBLE, 20, 20, 120, 60, nullptr, 0, L"无输入法");
    ASSERT_TRUE(top);
    test::PumpUntilIdle();
    ASSERT_TRUE(GiveKeysTo(m_display, {0x10056FE, XK_eacute}));
    Log().clear();
    ASSERT_TRUE(np::xtest::RunTool({kXdotool, "type", "图é"}, m_display));
    ASSERT_TRUE(test::PumpUntil([&] { return Only(WM_CHAR, top).size() >= 2; }));
    test::PumpUntilIdle();
    auto chars = Only(WM_CHAR, top);
    ASSERT_EQ(chars.size(), 2u);
    EXPECT_EQ(chars[0].wParam, 0x56FEu);
    EXPECT_EQ(chars[1].wParam, 0xE9u) << "a key of the keyboard's own map";
}

TEST_F(X11Desktop, OurCopyReachesOtherProgramsInEveryTextTarget) {
    HWND w = CreateRecorder(WS_POPUP | WS_VISIBLE, 0, 0, 50, 50);
    ASSERT_TRUE(w);
    Copy(w, L"Größe 图纸\r\n第二行");
    const std::string utf8 = "Größe 图纸\n第二行";  // lines end the X way
    struct Case {
        const char* target;
        std::string expected;
    };
    const Case cases[] = {
        {"UTF8_STRING", utf8},
        {"text/plain;charset=utf-8", utf8},
        {"TEXT", utf8},
        {"STRING",
         "Gr\xF6\xDF"
         "e ??\n???"},  // ISO 8859-1; what it lacks becomes '?'
    };
    for (const Case& c : cases) {
        auto got = Output({kXclip, "-o", "-selection", "clipboard", "-t", c.target});
        ASSERT_TRUE(got) << c.target;
        EXPECT_EQ(*got, c.expected) << c.target;
    }
    auto targets = Output({kXclip, "-o", "-selection", "clipboard", "-t", "TARGETS"});
    ASSERT_TRUE(targets);
    for (const char* t : {"TARGETS", "UTF8_STRING", "STRING", "TEXT", "text/plain;charset=utf-8"}) {
        EXPECT_NE(targets->find(t), std::string::npos) << t << " in " << *targets;
    }
    EXPECT_EQ(targets->find("text/rtf"), std::string::npos) << "no rich text was copied";
    EXPECT_FALSE(Output({kXclip, "-o", "-selection", "clipboard", "-t", "image/png"}))
        << "a target we do not have is refused";

    // Our own paste still reads our own data, not a copy of it from the desktop.
    ASSERT_TRUE(OpenClipboard(w));
    HANDLE ours = GetClipboardData(CF_UNICODETEXT);
    ASSERT_TRUE(ours);
    EXPECT_STREQ(static_cast<const wchar_t*>(GlobalLock(ours)), L"Größe 图纸\r\n第二行");
    GlobalUnlock(ours);
    CloseClipboard();

    // A large copy goes in pieces (INCR), all of it.
    std::wstring big;
    std::string bigUtf8;
    while (bigUtf8.size() < 3u << 20) {
        big += L"图纸 drawing 0123456789\r\n";
        bigUtf8 += "图纸 drawing 0123456789\n";
    }
    Copy(w, big);
    auto large = Output({kXclip, "-o", "-selection", "clipboard"});
    ASSERT_TRUE(large);
    EXPECT_EQ(large->size(), bigUtf8.size());
    EXPECT_TRUE(*large == bigUtf8);

    // Emptying the clipboard takes the text away from the other programs too.
    ASSERT_TRUE(OpenClipboard(w));
    EmptyClipboard();
    CloseClipboard();
    EXPECT_EQ(XGetSelectionOwner(m_other, m_clipboard), static_cast<::Window>(None));
    EXPECT_FALSE(Output({kXclip, "-o", "-selection", "clipboard"}));
}

TEST_F(X11Desktop, AnotherProgramsCopyIsPastedAndEndsOurs) {
    HWND w = CreateRecorder(WS_POPUP | WS_VISIBLE, 0, 0, 200, 60);
    ASSERT_TRUE(w);
    Copy(w, L"我们的");
    Log().clear();

    OfferFromXclip("外部文本\n第二行");
    ASSERT_TRUE(test::PumpUntil([&] { return GetClipboardOwner() == nullptr; })) << "our data gave way";
    EXPECT_EQ(Only(WM_DESTROYCLIPBOARD, w).size(), 1u);

    ASSERT_TRUE(OpenClipboard(w));
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_UNICODETEXT));
    HANDLE ansi = GetClipboardData(CF_TEXT);
    ASSERT_TRUE(ansi);
    EXPECT_STREQ(static_cast<const char*>(GlobalLock(ansi)),
                 "\xCD\xE2\xB2\xBF\xCE\xC4\xB1\xBE\r\n\xB5\xDA\xB6\xFE\xD0\xD0")
        << "CF_TEXT is the GBK text";
    GlobalUnlock(ansi);
    CloseClipboard();
    EXPECT_EQ(ClipboardUnicode(), L"外部文本\r\n第二行") << "lines end the Windows way";

    // An EDIT control's paste takes it.
    OfferFromXclip("粘贴");
    HWND edit = CreateWindowExW(0, kEditClassName, L"", WS_CHILD | WS_VISIBLE, 0, 0, 180, 30, w, nullptr,
                                nullptr, nullptr);
    ASSERT_TRUE(edit);
    SendMessageW(edit, WM_PASTE, 0, 0);
    EXPECT_EQ(TextOf(edit), L"粘贴");

    // A large copy comes in pieces (INCR); all of it arrives.
    std::string big;
    std::wstring expected;
    while (big.size() < 3u << 20) {
        big += "图纸 drawing 0123456789\n";
        expected += L"图纸 drawing 0123456789\r\n";
    }
    OfferFromXclip(big);
    const std::wstring pasted = ClipboardUnicode();
    EXPECT_EQ(pasted.size(), expected.size());
    EXPECT_TRUE(pasted == expected);
}

TEST_F(X11Desktop, ALateNoticeOfAnEarlierLossKeepsTheNewerCopy) {
    HWND w = CreateRecorder(WS_POPUP | WS_VISIBLE, 0, 0, 50, 50);
    ASSERT_TRUE(w);
    Copy(w, L"第一");
    // Another program copies; before our thread reads that news, the user copies again here.
    ::Window theirs = XCreateSimpleWindow(m_other, DefaultRootWindow(m_other), 0, 0, 1, 1, 0, 0, 0);
    XSetSelectionOwner(m_other, m_clipboard, theirs, CurrentTime);
    XSync(m_other, False);
    Copy(w, L"第二");
    Log().clear();
    test::PumpUntilIdle();
    EXPECT_EQ(GetClipboardOwner(), w) << "the notice was about the first copy";
    EXPECT_TRUE(Only(WM_DESTROYCLIPBOARD, w).empty());
    auto got = Output({kXclip, "-o", "-selection", "clipboard"});
    ASSERT_TRUE(got);
    EXPECT_EQ(*got, "第二");
    XDestroyWindow(m_other, theirs);
}

TEST_F(X11Desktop, RichTextTravelsBothWays) {
    HWND w = CreateRecorder(WS_POPUP | WS_VISIBLE, 0, 0, 50, 50);
    ASSERT_TRUE(w);
    const std::string rtf = "{\\rtf1\\ansi\\ansicpg936 {\\b bold} \\'cd\\'bc}";
    Copy(w, L"bold 图", rtf);
    auto targets = Output({kXclip, "-o", "-selection", "clipboard", "-t", "TARGETS"});
    ASSERT_TRUE(targets);
    EXPECT_NE(targets->find("text/rtf"), std::string::npos);
    auto got = Output({kXclip, "-o", "-selection", "clipboard", "-t", "text/rtf"});
    ASSERT_TRUE(got);
    EXPECT_EQ(*got, rtf);

    const std::string theirs = "{\\rtf1 from {\\i elsewhere}}";
    OfferFromXclip(theirs, "text/rtf");
    ASSERT_TRUE(test::PumpUntil([&] { return GetClipboardOwner() == nullptr; }));
    const UINT format = RegisterClipboardFormatW(L"Rich Text Format");
    ASSERT_TRUE(OpenClipboard(w));
    EXPECT_TRUE(IsClipboardFormatAvailable(format));
    HANDLE h = GetClipboardData(format);
    ASSERT_TRUE(h);
    EXPECT_STREQ(static_cast<const char*>(GlobalLock(h)), theirs.c_str());
    GlobalUnlock(h);
    CloseClipboard();
}

TEST_F(X11Desktop, AnOwnerThatNeverAnswersDoesNotHangThePaste) {
    HWND w = CreateRecorder(WS_POPUP | WS_VISIBLE, 0, 0, 50, 50);
    ASSERT_TRUE(w);
    // Another client takes the clipboard and then answers none of its requests.
    ::Window silent = XCreateSimpleWindow(m_other, DefaultRootWindow(m_other), 0, 0, 1, 1, 0, 0, 0);
    XSetSelectionOwner(m_other, m_clipboard, silent, CurrentTime);
    XSync(m_other, False);
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(OpenClipboard(w));
    EXPECT_EQ(GetClipboardData(CF_UNICODETEXT), nullptr);
    // A rich edit's "can paste?" asks for three formats: the silent owner is not asked again.
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_UNICODETEXT));
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_TEXT));
    EXPECT_FALSE(IsClipboardFormatAvailable(RegisterClipboardFormatW(L"Rich Text Format")));
    CloseClipboard();
    // About a second; far less than a hang, and generous for a loaded machine.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(15));
    XSync(m_other, False);
    int requests = 0;
    XEvent ev;
    while (XCheckTypedWindowEvent(m_other, silent, SelectionRequest, &ev)) {
        ++requests;
    }
    EXPECT_EQ(requests, 1);

    // Another program that answers is read at once.
    OfferFromXclip("之后");
    EXPECT_EQ(ClipboardUnicode(), L"之后");
    XDestroyWindow(m_other, silent);
}

}  // namespace
}  // namespace np::win::testing
