/*
 * Drives the "Edit" window class from outside, by window messages and simulated keys and mouse,
 * and checks the text, selection, notifications and painted pixels that result. The fixture makes
 * a recording parent window, and its helpers create edits in it and read their state back.
 * Simulated input is queued, so a test pumps the messages before it looks at the outcome, while
 * SendMessageW takes effect at once. The parent's log gathers WM_COMMAND and colour requests, and
 * tests that count them clear it after the setup that would add to it.
 */
#include "platform/win/EditControl.h"

#include <string>

#include "WinTestSupport.h"
#include "platform/core/GlobalMemory.h"
#include "platform/gdi/Gdi.h"
#include "platform/gdi/GdiText.h"
#include "platform/win/WindowImpl.h"

namespace np::win::testing {
namespace {

constexpr int kEditId = 7;

// Drops the alpha byte, so captured pixels can be compared by colour alone.
std::uint32_t Rgb(std::uint32_t argb) {
    return argb & 0xFFFFFF;
}

// A COLORREF keeps red in its lowest byte, while captured pixels keep it above green and blue.
// RGB(0x20, 0x40, 0x60) is 0x604020 as a COLORREF and becomes 0x204060 here.
std::uint32_t Argb(COLORREF c) {
    return (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
}

class EditControl : public WinTest {
protected:
    void SetUp() override {
        WinTest::SetUp();
        m_parent = CreateRecorder(WS_POPUP | WS_VISIBLE, 100, 100, 400, 200);
        ASSERT_TRUE(m_parent);
    }
    // The default rectangle gives a control 200 pixels wide and 28 high, on which several expected
    // positions rest. Each call stores a new font in m_font, so that member belongs to the edit
    // made last.
    HWND Make(DWORD style = ES_AUTOHSCROLL, const wchar_t* text = L"", RECT r = RECT{10, 10, 210, 38}) {
        HWND e =
            CreateWindowExW(0, L"Edit", text, WS_CHILD | WS_VISIBLE | style, r.left, r.top, r.right - r.left,
                            r.bottom - r.top, m_parent, reinterpret_cast<HMENU>(kEditId), nullptr, nullptr);
        EXPECT_TRUE(e);
        // The negative height asks for a character height of 12 pixels, which makes an ideograph
        // about 12 pixels wide. The wrapping and alignment tests calculate with that width.
        m_font = CreateFontW(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, L"微软雅黑");
        SendMessageW(e, WM_SETFONT, reinterpret_cast<WPARAM>(m_font), 0);
        return e;
    }
    // The base class tears down first and the font is deleted after it, so the font outlasts
    // whatever still uses it during that step.
    void TearDown() override {
        WinTest::TearDown();
        if (m_font) {
            DeleteObject(m_font);
        }
    }
    static std::wstring Text(HWND e) {
        wchar_t buffer[256] = {};
        GetWindowTextW(e, buffer, 256);
        return buffer;
    }
    // The two pointers receive full 32-bit positions. The message's return value packs them into
    // 16 bits each.
    static std::pair<DWORD, DWORD> Sel(HWND e) {
        DWORD a = 0;
        DWORD b = 0;
        SendMessageW(e, EM_GETSEL, reinterpret_cast<WPARAM>(&a), reinterpret_cast<LPARAM>(&b));
        return {a, b};
    }
    // The notification codes the parent received from the edit, in order.
    std::vector<WORD> Codes() {
        // Reading does not empty the log, so a test may call this repeatedly and see the same
        // codes. It also checks that every command carries the edit's identifier.
        std::vector<WORD> codes;
        for (auto& r : Only(WM_COMMAND, m_parent)) {
            EXPECT_EQ(LOWORD(r.wParam), kEditId);
            codes.push_back(HIWORD(r.wParam));
        }
        return codes;
    }
    static int Count(const std::vector<WORD>& codes, WORD code) {
        return static_cast<int>(std::count(codes.begin(), codes.end(), code));
    }
    POINT ScreenOfChar(HWND e, int index) {
        const LRESULT pos = SendMessageW(e, EM_POSFROMCHAR, static_cast<WPARAM>(index), 0);
        // The coordinates are signed, since a scrolled character can lie left of the control,
        // hence the casts to SHORT. The 6 extra pixels move the point from the top of the line
        // into its glyphs.
        POINT p{static_cast<SHORT>(LOWORD(pos)), static_cast<SHORT>(HIWORD(pos)) + 6};
        ClientToScreen(e, &p);
        return p;
    }
    void Focus(HWND e) {
        // The parent is activated before the edit gets the focus. The pump then delivers what the
        // change queued, so the focus notification is already in the log when a test clears it.
        SetActiveWindow(m_parent);
        SetFocus(e);
        test::PumpUntilIdle();
    }

    HWND m_parent = nullptr;
    HFONT m_font = nullptr;
};

TEST_F(EditControl, ClassCanBeSuperclassedAndKeepsItsState) {
    WNDCLASSEXW wc;
    ASSERT_TRUE(GetClassInfoExW(nullptr, L"EDIT", &wc));
    // The class reserves one pointer-sized slot per window for its state. A superclass has to take
    // over cbWndExtra, or that slot would be missing from its windows.
    EXPECT_EQ(wc.cbWndExtra, static_cast<int>(sizeof(LONG_PTR)));

    class Wrapped : public CWindowImpl<Wrapped> {
    public:
        DECLARE_WND_SUPERCLASS(L"NpTestWrappedEdit", L"EDIT")
        BOOL ProcessWindowMessage(HWND, UINT msg, WPARAM wParam, LPARAM, LRESULT& result, DWORD) override {
            // Returning TRUE ends the message here, and FALSE passes it on to the original edit
            // procedure. Of the typed "axb" only "a" and "b" therefore reach the text.
            if (msg == WM_CHAR && wParam == L'x') {
                result = 0;
                return TRUE;  // the wrapper swallows one character
            }
            return FALSE;
        }
    } wrapped;
    RECT r{10, 10, 200, 40};
    ASSERT_TRUE(wrapped.Create(m_parent, &r, L"起始", WS_CHILD | WS_VISIBLE));
    Focus(wrapped.m_hWnd);
    EXPECT_EQ(Text(wrapped.m_hWnd), L"起始");
    SendMessageW(wrapped.m_hWnd, EM_SETSEL, 2, 2);
    test::TypeText(L"axb");
    test::PumpUntilIdle();
    EXPECT_EQ(Text(wrapped.m_hWnd), L"起始ab");
    EXPECT_EQ(GetWindowTextLengthW(wrapped.m_hWnd), 4);
    // The window must go while the wrapped object still exists, because its messages are
    // dispatched to that object.
    wrapped.DestroyWindow();
}

TEST_F(EditControl, TypedChineseTextAndEditingKeys) {
    HWND e = Make();
    Focus(e);
    EXPECT_EQ(Codes(), std::vector<WORD>{EN_SETFOCUS});
    Log().clear();
    test::TypeText(L"图层名称");
    test::PumpUntilIdle();
    EXPECT_EQ(Text(e), L"图层名称");
    const auto codes = Codes();
    // Four characters give four pairs of notifications, 8 codes in all, so typed characters are
    // reported one by one and not as a batch.
    EXPECT_EQ(Count(codes, EN_UPDATE), 4);
    EXPECT_EQ(Count(codes, EN_CHANGE), 4);
    ASSERT_EQ(codes.size(), 8u);
    EXPECT_EQ(codes[0], EN_UPDATE) << "update comes before change";
    EXPECT_EQ(codes[1], EN_CHANGE);

    // Left puts the caret at 3, between "名" and "称", and Backspace then removes "名" at index 2.
    // Home and Delete below take the first character and leave the caret at 0, where the next one
    // is inserted.
    test::Key(VK_LEFT);
    test::Key(VK_BACK);
    test::PumpUntilIdle();
    EXPECT_EQ(Text(e), L"图层称");
    test::Key(VK_HOME);
    test::Key(VK_DELETE);
    test::PumpUntilIdle();
    EXPECT_EQ(Text(e), L"层称");
    // Characters an input method hands over one by one.
    SendMessageW(e, WM_IME_CHAR, L'新', 1);
    EXPECT_EQ(Text(e), L"新层称");
    // Enter does nothing in a single line; control characters never land in the text.
    test::Key(VK_RETURN);
    test::Key(VK_ESCAPE);
    test::PumpUntilIdle();
    EXPECT_EQ(Text(e), L"新层称");
}

TEST_F(EditControl, SelectionAndWordMovesByKeys) {
    struct Case {
        const char* name;
        int start;
        int vk;
        std::initializer_list<int> mods;
        DWORD selStart;
        DWORD selEnd;
    };
    // "line one  图层 two": word starts at 0, 5, 10, 13.
    const Case cases[] = {
        {"shift+right extends", 2, VK_RIGHT, {VK_SHIFT}, 2, 3},
        {"shift+left extends backwards", 2, VK_LEFT, {VK_SHIFT}, 1, 2},
        {"ctrl+right to the next word", 1, VK_RIGHT, {VK_CONTROL}, 5, 5},
        {"ctrl+right over blanks", 5, VK_RIGHT, {VK_CONTROL}, 10, 10},
        {"ctrl+right over ideographs", 10, VK_RIGHT, {VK_CONTROL}, 13, 13},
        {"ctrl+left to the word start", 12, VK_LEFT, {VK_CONTROL}, 10, 10},
        {"ctrl+left over blanks", 10, VK_LEFT, {VK_CONTROL}, 5, 5},
        {"ctrl+shift+left selects a word", 9, VK_LEFT, {VK_CONTROL, VK_SHIFT}, 5, 9},
        {"home", 7, VK_HOME, {}, 0, 0},
        {"end", 3, VK_END, {}, 16, 16},
        {"shift+end selects to the end", 3, VK_END, {VK_SHIFT}, 3, 16},
        {"shift+home selects to the start", 3, VK_HOME, {VK_SHIFT}, 0, 3},
    };
    // The text has 16 characters, with blanks at 4, 8, 9 and 12. A word move to the right passes
    // the word and the blanks after it, so from 5 it lands on 10 and not on 8.
    HWND e = Make(ES_AUTOHSCROLL, L"line one  图层 two");
    Focus(e);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Start and end are equal, so every case begins with a bare caret, whatever the case
        // before it selected.
        SendMessageW(e, EM_SETSEL, static_cast<WPARAM>(c.start), c.start);
        test::Key(c.vk, c.mods);
        test::PumpUntilIdle();
        // EM_GETSEL reports the lower position first and does not show which end the caret is on.
        // Extending from 2 to the left therefore reads as 1 and 2.
        EXPECT_EQ(Sel(e), std::make_pair(c.selStart, c.selEnd));
    }
    // Ctrl+A selects everything; a plain arrow collapses a selection to its side.
    test::Key('A', {VK_CONTROL});
    test::PumpUntilIdle();
    EXPECT_EQ(Sel(e), std::make_pair(DWORD{0}, DWORD{16}));
    test::Key(VK_LEFT);
    test::PumpUntilIdle();
    EXPECT_EQ(Sel(e), std::make_pair(DWORD{0}, DWORD{0}));
    // Typing over a selection replaces it.
    SendMessageW(e, EM_SETSEL, 5, 8);
    // The selection from 5 to 8 is the word "one". One ideograph takes its place, and the two
    // blanks after it stay.
    test::TypeText(L"二");
    test::PumpUntilIdle();
    EXPECT_EQ(Text(e), L"line 二  图层 two");
}

TEST_F(EditControl, SelectionMessages) {
    HWND e = Make(ES_AUTOHSCROLL, L"abcdef");
    // The ends may come in either order and are reported sorted.
    SendMessageW(e, EM_SETSEL, 4, 1);
    EXPECT_EQ(Sel(e), std::make_pair(DWORD{1}, DWORD{4}));
    // With both pointers null the answer is still available in the return value, start in the low
    // word and end in the high word.
    EXPECT_EQ(SendMessageW(e, EM_GETSEL, 0, 0), MAKELRESULT(1, 4));
    SendMessageW(e, EM_SETSEL, 0, -1);
    EXPECT_EQ(Sel(e), std::make_pair(DWORD{0}, DWORD{6}));
    SendMessageW(e, EM_SETSEL, static_cast<WPARAM>(-1), 0);
    EXPECT_EQ(Sel(e).first, Sel(e).second) << "start -1 deselects";
    SendMessageW(e, EM_SETSEL, 2, 99);
    EXPECT_EQ(Sel(e), std::make_pair(DWORD{2}, DWORD{6})) << "kept inside the text";
    // The selection from 2 to 6 is "cdef", which becomes "XY" with the caret after it at 4. The
    // FALSE asks for a change that cannot be undone.
    SendMessageW(e, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(L"XY"));
    EXPECT_EQ(Text(e), L"abXY");
    EXPECT_EQ(Sel(e), std::make_pair(DWORD{4}, DWORD{4}));
    EXPECT_FALSE(SendMessageW(e, EM_CANUNDO, 0, 0)) << "asked not to be undoable";
    SendMessageW(e, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"新文字"));
    EXPECT_EQ(Sel(e), std::make_pair(DWORD{0}, DWORD{0}));
    EXPECT_EQ(SendMessageW(e, WM_GETTEXTLENGTH, 0, 0), 3);
    wchar_t small[3] = {};
    // The size of 3 includes the terminator, so two characters are copied and the return value
    // counts just those.
    EXPECT_EQ(SendMessageW(e, WM_GETTEXT, 3, reinterpret_cast<LPARAM>(small)), 2);
    EXPECT_EQ(std::wstring(small), L"新文");
}

TEST_F(EditControl, MouseSelectsByPressDragDoubleClickAndShiftClick) {
    HWND e = Make(ES_AUTOHSCROLL, L"alpha beta gamma");
    Focus(e);
    const POINT at2 = ScreenOfChar(e, 2);
    const POINT at9 = ScreenOfChar(e, 9);
    // The press sets the fixed end at 2 and the move carries the other end to 9. The control must
    // capture the mouse for that and release it when the button comes up.
    test::MoveMouse(at2.x, at2.y);
    test::Press(test::Button::Left);
    test::MoveMouse(at9.x, at9.y);
    test::Release(test::Button::Left);
    test::PumpUntilIdle();
    EXPECT_EQ(Sel(e), std::make_pair(DWORD{2}, DWORD{9}));
    EXPECT_EQ(GetCapture(), nullptr) << "the drag let the mouse go";

    const POINT at13 = ScreenOfChar(e, 13);
    // The clock is advanced so the next click cannot pair with the earlier press. The two clicks
    // that follow come without a pause and form the double click on "gamma", characters 11 to 15.
    test::AdvanceClock(1000);
    test::Click(at13.x, at13.y);
    test::Click(at13.x, at13.y);
    test::PumpUntilIdle();
    EXPECT_EQ(Sel(e), std::make_pair(DWORD{11}, DWORD{16})) << "a double click selects the word";

    test::AdvanceClock(1000);
    const POINT at1 = ScreenOfChar(e, 1);
    test::Click(at1.x, at1.y);
    test::PumpUntilIdle();
    test::KeyDown(VK_SHIFT);
    // A click with Shift held moves only the far end of the selection. The anchor stays at 1,
    // where the plain click put the caret.
    test::Click(at9.x, at9.y);
    test::KeyUp(VK_SHIFT);
    test::PumpUntilIdle();
    EXPECT_EQ(Sel(e), std::make_pair(DWORD{1}, DWORD{9}));
}

TEST_F(EditControl, ClickGivesTheFocusAndFocusNotifiesTheParent) {
    HWND e = Make();
    HWND other = Make(ES_AUTOHSCROLL, L"", RECT{10, 50, 210, 78});
    SetActiveWindow(m_parent);
    SetFocus(other);
    test::PumpUntilIdle();
    Log().clear();
    const POINT p = ScreenOfChar(e, 0);
    test::Click(p.x, p.y);
    test::PumpUntilIdle();
    EXPECT_EQ(GetFocus(), e);
    std::vector<std::pair<HWND, WORD>> seen;
    for (auto& r : Only(WM_COMMAND, m_parent)) {
        seen.emplace_back(reinterpret_cast<HWND>(r.lParam), HIWORD(r.wParam));
    }
    // The control losing the focus reports before the one gaining it. The window handle in lParam
    // has to be compared as well, since both edits share one identifier.
    const std::vector<std::pair<HWND, WORD>> expected{{other, EN_KILLFOCUS}, {e, EN_SETFOCUS}};
    EXPECT_EQ(seen, expected);
}

TEST_F(EditControl, CutCopyPasteThroughTheClipboard) {
    HWND e = Make(ES_AUTOHSCROLL, L"复制这段文字");
    Focus(e);
    // Characters 2 and 3 are "这段". End drops the selection before the paste, so the copy is added
    // at the end and replaces nothing.
    SendMessageW(e, EM_SETSEL, 2, 4);
    test::Key('C', {VK_CONTROL});
    test::Key(VK_END);
    test::Key('V', {VK_CONTROL});
    test::PumpUntilIdle();
    EXPECT_EQ(Text(e), L"复制这段文字这段");
    SendMessageW(e, EM_SETSEL, 0, 2);
    test::Key('X', {VK_CONTROL});
    test::PumpUntilIdle();
    EXPECT_EQ(Text(e), L"这段文字这段");
    ASSERT_TRUE(OpenClipboard(nullptr));
    HANDLE block = GetClipboardData(CF_UNICODETEXT);
    ASSERT_TRUE(block);
    // The block belongs to the clipboard. It is locked for reading and unlocked again, but not
    // freed here.
    EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(GlobalLock(block))), L"复制");
    GlobalUnlock(block);
    CloseClipboard();
    // Shift+Insert pastes too; a single line takes a pasted text up to its first line break.
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    const std::wstring lines = L"第一行\r\n第二行";
    // The size has room for one character more than the text, and GMEM_ZEROINIT makes that one the
    // terminator, so copying the bare characters is enough.
    HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, (lines.size() + 1) * sizeof(wchar_t));
    std::copy(lines.begin(), lines.end(), static_cast<wchar_t*>(GlobalLock(mem)));
    GlobalUnlock(mem);
    // After this call the clipboard owns the memory, so the test does not free it.
    SetClipboardData(CF_UNICODETEXT, mem);
    CloseClipboard();
    SendMessageW(e, EM_SETSEL, 0, -1);
    test::Key(VK_INSERT, {VK_SHIFT});
    test::PumpUntilIdle();
    EXPECT_EQ(Text(e), L"第一行");
}

TEST_F(EditControl, PasswordShowsItsCharacterAndNeverCopies) {
    HWND e = Make(ES_AUTOHSCROLL | ES_PASSWORD, L"secret");
    // The style alone gives the control a mask character, without an EM_SETPASSWORDCHAR message.
    EXPECT_EQ(SendMessageW(e, EM_GETPASSWORDCHAR, 0, 0), 0x25CF);
    ASSERT_TRUE(OpenClipboard(nullptr));
    // The clipboard is emptied first, because text already there would make the check after the
    // refused copy fail.
    EmptyClipboard();
    CloseClipboard();
    SendMessageW(e, EM_SETSEL, 0, -1);
    SendMessageW(e, WM_COPY, 0, 0);
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_UNICODETEXT));
    SendMessageW(e, WM_CUT, 0, 0);
    EXPECT_EQ(Text(e), L"secret") << "a cut that cannot copy removes nothing";
    // Setting the mask character to 0 turns the control into an ordinary one and takes the style
    // bit away. The selection made above still stands, so the copy that follows has text to put on
    // the clipboard.
    SendMessageW(e, EM_SETPASSWORDCHAR, 0, 0);
    EXPECT_FALSE(GetWindowLongPtrW(e, GWL_STYLE) & ES_PASSWORD);
    SendMessageW(e, WM_COPY, 0, 0);
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_UNICODETEXT));
}

TEST_F(EditControl, UndoTakesBackTheLastEditAndRedoes) {
    HWND e = Make();
    Focus(e);
    EXPECT_FALSE(SendMessageW(e, EM_CANUNDO, 0, 0));
    test::TypeText(L"图纸");
    test::PumpUntilIdle();
    test::Key(VK_LEFT);  // a caret move ends the typing run
    test::TypeText(L"A");
    test::PumpUntilIdle();
    EXPECT_EQ(Text(e), L"图A纸");
    // Undo takes back the "A" alone, because the caret move had closed the run that typed "图纸".
    // The caret returns to 1, where the "A" had gone in.
    test::Key('Z', {VK_CONTROL});
    test::PumpUntilIdle();
    EXPECT_EQ(Text(e), L"图纸");
    EXPECT_EQ(Sel(e), std::make_pair(DWORD{1}, DWORD{1}));
    // Undo has a single level that works both ways: undoing again brings back what the last undo
    // removed.
    EXPECT_TRUE(SendMessageW(e, EM_UNDO, 0, 0)) << "a second undo redoes";
    EXPECT_EQ(Text(e), L"图A纸");
    // The wParam of FALSE makes this replacement not undoable. The earlier undo step must be
    // dropped with it, because its positions no longer match the text.
    SendMessageW(e, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(L"!"));
    EXPECT_FALSE(SendMessageW(e, EM_CANUNDO, 0, 0)) << "a change that cannot be undone ends the undo";
    SendMessageW(e, EM_UNDO, 0, 0);
    EXPECT_EQ(Text(e), L"图A!纸");
    test::TypeText(L"?");
    test::PumpUntilIdle();
    SendMessageW(e, EM_SETREADONLY, TRUE, 0);
    // Typing "?" gave the control something to undo, so it is the read-only state and not an empty
    // undo buffer that stops Ctrl+Z here.
    test::Key('Z', {VK_CONTROL});
    test::PumpUntilIdle();
    EXPECT_EQ(Text(e), L"图A!?纸") << "the user cannot undo in a read-only control";
    SendMessageW(e, EM_SETREADONLY, FALSE, 0);
    SendMessageW(e, EM_EMPTYUNDOBUFFER, 0, 0);
    EXPECT_FALSE(SendMessageW(e, EM_UNDO, 0, 0));
    EXPECT_EQ(Text(e), L"图A!?纸");
    test::TypeText(L"B");
    test::PumpUntilIdle();
    // Replacing the whole text clears both the undo step left by typing "B" and the modified flag.
    SetWindowTextW(e, L"新");
    EXPECT_FALSE(SendMessageW(e, EM_CANUNDO, 0, 0)) << "setting the text forgets the undo";
    EXPECT_FALSE(SendMessageW(e, EM_GETMODIFY, 0, 0));
}

TEST_F(EditControl, LimitCutsInputAndReportsMaxText) {
    HWND e = Make();
    SendMessageW(e, EM_LIMITTEXT, 3, 0);
    EXPECT_EQ(SendMessageW(e, EM_GETLIMITTEXT, 0, 0), 3);
    Focus(e);
    Log().clear();
    test::TypeText(L"一二三四");
    test::PumpUntilIdle();
    EXPECT_EQ(Text(e), L"一二三");
    // The first three characters fit and give a change each. The fourth is refused and gives one
    // EN_MAXTEXT, without a change.
    EXPECT_EQ(Count(Codes(), EN_MAXTEXT), 1);
    EXPECT_EQ(Count(Codes(), EN_CHANGE), 3);
    SendMessageW(e, EM_SETSEL, 1, 2);
    // Replacing one of three characters leaves room for 3 - 2 = 1, so "甲" goes in and "乙" is cut
    // off.
    SendMessageW(e, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(L"甲乙"));
    EXPECT_EQ(Text(e), L"一甲三") << "only what fits is inserted";
    SetWindowTextW(e, L"不受限制的文字");
    EXPECT_EQ(Text(e), L"不受限制的文字") << "the limit applies to input, not to set text";
    // A limit of 0 does not forbid input. It stands for the largest limit the control supports.
    SendMessageW(e, EM_LIMITTEXT, 0, 0);
    EXPECT_EQ(SendMessageW(e, EM_GETLIMITTEXT, 0, 0), kEditMaximumLimit);
}

TEST_F(EditControl, ReadOnlyRefusesInputButCopiesAndAsksForStaticColours) {
    HWND e = Make(ES_AUTOHSCROLL, L"只读");
    EXPECT_TRUE(SendMessageW(e, EM_SETREADONLY, TRUE, 0));
    EXPECT_TRUE(GetWindowLongPtrW(e, GWL_STYLE) & ES_READONLY);
    Focus(e);
    test::TypeText(L"x");
    test::Key(VK_BACK);
    test::Key(VK_DELETE);
    test::PumpUntilIdle();
    EXPECT_EQ(Text(e), L"只读");
    SendMessageW(e, EM_SETSEL, 0, -1);
    SendMessageW(e, WM_COPY, 0, 0);
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_UNICODETEXT));
    Log().clear();
    InvalidateRect(e, nullptr, TRUE);
    test::PumpUntilIdle();
    EXPECT_EQ(Only(WM_CTLCOLOREDIT, m_parent).size(), 0u);
    // A read-only edit asks its parent for colours with the message for static controls, so a
    // parent that handles only WM_CTLCOLOREDIT does not colour it.
    EXPECT_EQ(Only(WM_CTLCOLORSTATIC, m_parent).size(), 1u);
    SendMessageW(e, EM_SETREADONLY, FALSE, 0);
    // The selection of the whole text made for the copy is still in place, so the first character
    // typed after the control becomes writable replaces all of it.
    test::TypeText(L"!");
    test::PumpUntilIdle();
    EXPECT_EQ(Text(e), L"!") << "typing replaced the selection";
}

TEST_F(EditControl, ParentColoursPaintBackgroundTextAndCueBanner) {
    HBRUSH back = CreateSolidBrush(RGB(0x20, 0x40, 0x60));
    // The brush returned as the result fills the background, and the text colour is set on the
    // device context the message brings. Returning true makes this result the answer, and false
    // leaves other messages to their usual handling.
    SetHandler(m_parent, [&](HWND, UINT msg, WPARAM wParam, LPARAM, LRESULT& result) {
        if (msg == WM_CTLCOLOREDIT) {
            SetTextColor(reinterpret_cast<HDC>(wParam), RGB(255, 255, 0));
            result = reinterpret_cast<LRESULT>(back);
            return true;
        }
        return false;
    });
    HWND e = Make(ES_AUTOHSCROLL, L"", RECT{10, 10, 210, 38});
    // The FALSE asks for a cue that disappears once the control has the focus, which the pixel
    // counts below check.
    EXPECT_TRUE(SendMessageW(e, EM_SETCUEBANNER, FALSE, reinterpret_cast<LPARAM>(L"请输入图层名")));
    wchar_t cue[32] = {};
    EXPECT_TRUE(SendMessageW(e, EM_GETCUEBANNER, reinterpret_cast<WPARAM>(cue), 32));
    EXPECT_EQ(std::wstring(cue), L"请输入图层名");
    test::PumpUntilIdle();
    // Pixels of the control that are not its background, and those of them that lean to yellow.
    auto count = [&](bool yellowOnly) {
        // The parent is captured, so the loops run over the edit's rectangle in the parent's
        // coordinates. The yellow test allows for smoothed glyph edges, which are blends of the
        // text and background colours.
        const auto image = test::CaptureWindow(m_parent);
        int n = 0;
        for (int y = 10; y < 38; ++y) {
            for (int x = 10; x < 210; ++x) {
                const std::uint32_t p = Rgb(image.At(x, y));
                const int r = static_cast<int>(p >> 16), g = static_cast<int>((p >> 8) & 0xFF),
                          b = static_cast<int>(p & 0xFF);
                if (p != 0x204060u && (!yellowOnly || (r > 150 && g > 150 && b < 100))) {
                    ++n;
                }
            }
        }
        return n;
    };
    const auto image = test::CaptureWindow(m_parent);
    EXPECT_EQ(Rgb(image.At(200, 12)), 0x204060u) << "the parent's brush fills the control";
    EXPECT_GT(count(false), 20) << "the cue shows";
    EXPECT_EQ(count(true), 0) << "the cue is drawn in grey, not in the text colour";
    Focus(e);
    // The limit is not 0 because the caret is drawn in the control too and its pixels differ from
    // the background.
    EXPECT_LT(count(false), 30) << "the cue goes while focused: only the caret is left";
    test::TypeText(L"图层");
    test::PumpUntilIdle();
    EXPECT_GT(count(true), 20) << "typed text takes the parent's text colour";
    DeleteObject(back);
}

TEST_F(EditControl, CaretFollowsTheTextAndBlinks) {
    HWND e = Make(ES_AUTOHSCROLL, L"", RECT{10, 10, 210, 38});
    Focus(e);
    POINT start{};
    ASSERT_TRUE(GetCaretPos(&start));
    test::TypeText(L"图层");
    test::PumpUntilIdle();
    POINT after{};
    GetCaretPos(&after);
    // Two ideographs are about 24 pixels wide, so asking for more than 10 leaves room for
    // differences between fonts.
    EXPECT_GT(after.x, start.x + 10);
    const LRESULT pos = SendMessageW(e, EM_POSFROMCHAR, 2, 0);
    EXPECT_EQ(after.x, static_cast<SHORT>(LOWORD(pos)));
    auto caretShown = [&] {
        test::PumpUntilIdle();
        const auto image = test::CaptureWindow(e);
        // Samples one pixel in the caret's column, 4 below its top. The caret stands after the
        // last character, so no glyph covers that spot and the pixel is dark only while the caret
        // shows.
        return Rgb(image.At(after.x, after.y + 4)) == Argb(GetSysColor(COLOR_WINDOWTEXT));
    };
    EXPECT_TRUE(caretShown());
    // The test clock moves by exactly one blink interval, which flips the caret once. The next
    // step of the same length flips it back.
    test::AdvanceClock(GetCaretBlinkTime());
    EXPECT_FALSE(caretShown());
    test::AdvanceClock(GetCaretBlinkTime());
    EXPECT_TRUE(caretShown());
    SetFocus(m_parent);
    EXPECT_FALSE(caretShown()) << "no caret without the focus";
    EXPECT_FALSE(GetCaretPos(&after)) << "the caret was given back";
}

TEST_F(EditControl, LongTextScrollsToKeepTheCaretVisible) {
    HWND e = Make(ES_AUTOHSCROLL, L"", RECT{10, 10, 90, 38});
    Focus(e);
    // The 17 ideographs need about 204 pixels and the control is 80 wide, so the text has to
    // scroll for the caret to stay in view.
    test::TypeText(L"一段很长很长很长很长的图层名称文字");
    test::PumpUntilIdle();
    POINT caret{};
    GetCaretPos(&caret);
    RECT client{};
    GetClientRect(e, &client);
    EXPECT_GE(caret.x, 0);
    EXPECT_LT(caret.x, client.right);
    EXPECT_LT(static_cast<SHORT>(LOWORD(SendMessageW(e, EM_POSFROMCHAR, 0, 0))), 0)
        << "the start scrolled away";
    test::Key(VK_HOME);
    test::PumpUntilIdle();
    // Home scrolls fully back: the first character stands at 1 again, the left margin of an
    // unscrolled control.
    EXPECT_EQ(static_cast<SHORT>(LOWORD(SendMessageW(e, EM_POSFROMCHAR, 0, 0))), 1);
}

TEST_F(EditControl, MarginsMoveTheText) {
    HWND e = Make(ES_AUTOHSCROLL, L"abc");
    EXPECT_EQ(LOWORD(SendMessageW(e, EM_POSFROMCHAR, 0, 0)), 1);
    SendMessageW(e, EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, MAKELPARAM(8, 6));
    EXPECT_EQ(SendMessageW(e, EM_GETMARGINS, 0, 0), MAKELRESULT(8, 6));
    EXPECT_EQ(LOWORD(SendMessageW(e, EM_POSFROMCHAR, 0, 0)), 8);
    // The left value of 30 is passed without its flag, so it must be ignored and the margin of 8
    // stays.
    SendMessageW(e, EM_SETMARGINS, EC_RIGHTMARGIN, MAKELPARAM(30, 2));
    EXPECT_EQ(SendMessageW(e, EM_GETMARGINS, 0, 0), MAKELRESULT(8, 2)) << "only the flagged side changes";
    RECT format{};
    SendMessageW(e, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&format));
    EXPECT_EQ(format.left, 8);
    EXPECT_EQ(format.right, 200 - 2);
}

TEST_F(EditControl, SetTextNotifiesSingleLineOnly) {
    // Both edits get their text by the same call, and the log must show only the single-line one
    // reporting it. Code that waits for EN_CHANGE after setting text therefore sees nothing from a
    // multiline edit.
    HWND single = Make();
    HWND multi = Make(ES_MULTILINE | ES_AUTOVSCROLL, L"", RECT{10, 50, 210, 150});
    Log().clear();
    SetWindowTextW(single, L"一");
    SetWindowTextW(multi, L"二");
    std::vector<std::pair<HWND, WORD>> seen;
    for (auto& r : Only(WM_COMMAND, m_parent)) {
        seen.emplace_back(reinterpret_cast<HWND>(r.lParam), HIWORD(r.wParam));
    }
    const std::vector<std::pair<HWND, WORD>> expected{{single, EN_UPDATE}, {single, EN_CHANGE}};
    EXPECT_EQ(seen, expected);
}

TEST_F(EditControl, MultilineLinesKeysAndScrolling) {
    HWND e = Make(ES_MULTILINE | ES_AUTOVSCROLL, L"", RECT{10, 10, 210, 50});
    Focus(e);
    test::TypeText(L"第一行");
    test::Key(VK_RETURN);
    test::TypeText(L"second");
    test::Key(VK_RETURN);
    test::TypeText(L"三");
    test::PumpUntilIdle();
    EXPECT_EQ(Text(e), L"第一行\r\nsecond\r\n三");
    EXPECT_EQ(SendMessageW(e, EM_GETLINECOUNT, 0, 0), 3);
    // Positions count both characters of a line break: "第一行" is 0 to 2, the break 3 and 4,
    // "second" 5 to 10, the next break 11 and 12, and "三" is 13.
    EXPECT_EQ(SendMessageW(e, EM_LINEINDEX, 1, 0), 5);
    // EM_LINELENGTH takes a character position and not a line number. Position 6 lies in "second",
    // which has 6 characters.
    EXPECT_EQ(SendMessageW(e, EM_LINELENGTH, 6, 0), 6);
    EXPECT_EQ(SendMessageW(e, EM_LINEFROMCHAR, 14, 0), 2);
    // EM_GETLINE reads the buffer's capacity from its first element. The copied text gets no
    // terminator from the message, so the string below is built from the returned length.
    wchar_t line[16] = {16};
    EXPECT_EQ(SendMessageW(e, EM_GETLINE, 1, reinterpret_cast<LPARAM>(line)), 6);
    EXPECT_EQ(std::wstring(line, 6), L"second");
    // Up keeps the column as near as it can; Backspace at a line start joins the lines.
    test::Key(VK_UP);
    // Up reaches "second" and Home its start at 5. Backspace there must remove both characters of
    // the break, which leaves the caret at 3.
    test::Key(VK_HOME);
    test::Key(VK_BACK);
    test::PumpUntilIdle();
    EXPECT_EQ(Text(e), L"第一行second\r\n三");
    EXPECT_EQ(Sel(e), std::make_pair(DWORD{3}, DWORD{3}));
    // Two lines fit; the third scrolls into view and the wheel's EM_SCROLL moves by one line.
    SetWindowTextW(e, L"1\r\n2\r\n3\r\n4");
    EXPECT_EQ(SendMessageW(e, EM_GETFIRSTVISIBLELINE, 0, 0), 0);
    // The low word holds the number of lines moved and the high word says the message was carried
    // out. Moving up gives -1 as a 16-bit value.
    EXPECT_EQ(SendMessageW(e, EM_SCROLL, SB_LINEDOWN, 0), MAKELRESULT(1, TRUE));
    EXPECT_EQ(SendMessageW(e, EM_GETFIRSTVISIBLELINE, 0, 0), 1);
    EXPECT_EQ(SendMessageW(e, EM_SCROLL, SB_LINEUP, 0), MAKELRESULT(static_cast<WORD>(-1), TRUE));
    SendMessageW(e, EM_SETSEL, 7, 7);
    SendMessageW(e, EM_SCROLLCARET, 0, 0);
    EXPECT_GE(SendMessageW(e, EM_GETFIRSTVISIBLELINE, 0, 0), 1);
    EXPECT_FALSE(SendMessageW(Make(), EM_SCROLL, SB_LINEDOWN, 0)) << "a single line does not scroll by lines";
}

TEST_F(EditControl, NumberAndCaseStylesFilterTypedText) {
    struct Case {
        DWORD style;
        const wchar_t* typed;
        const wchar_t* result;
    };
    const Case cases[] = {
        {ES_NUMBER, L"a1b2图3", L"123"},
        {ES_UPPERCASE, L"Layer 1", L"LAYER 1"},
        {ES_LOWERCASE, L"Layer 1", L"layer 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.style);
        HWND e = Make(ES_AUTOHSCROLL | c.style);
        Focus(e);
        // "a1b2图3" shows that refused characters are dropped one by one and the digits between
        // them still arrive.
        test::TypeText(c.typed);
        test::PumpUntilIdle();
        EXPECT_EQ(Text(e), c.result);
        DestroyWindow(e);
    }
}

TEST_F(EditControl, ANotificationHandlerMayDestroyTheControl) {
    HWND e = Make();
    // The handler destroys the edit while it is still inside its own notification. When the call
    // returns, the edit must notice that its window is gone and must not touch its state or go on
    // to EN_CHANGE.
    SetHandler(m_parent, [&](HWND, UINT msg, WPARAM wParam, LPARAM, LRESULT&) {
        if (msg == WM_COMMAND && HIWORD(wParam) == EN_UPDATE) {
            DestroyWindow(e);
        }
        return false;
    });
    Focus(e);
    // The second character is already queued when the first one destroys the window, so the pump
    // also covers input whose target no longer exists.
    test::TypeText(L"ab");
    test::PumpUntilIdle();
    EXPECT_FALSE(IsWindow(e));
    EXPECT_EQ(Count(Codes(), EN_CHANGE), 0);
}

}  // namespace
}  // namespace np::win::testing

namespace np::win::testing {
namespace {

TEST_F(EditControl, AlignmentStylesPlaceAShortSingleLine) {
    struct Case {
        DWORD style;
        int minX;
        int maxX;
    };
    // A 200-pixel control with 1-pixel margins and a text about 24 pixels wide.
    const Case cases[] = {
        {ES_LEFT, 1, 1},
        {ES_CENTER, 80, 100},
        {ES_RIGHT, 170, 180},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.style);
        HWND e = Make(ES_AUTOHSCROLL | c.style, L"图层");
        // The start of the text is (200 - 24) / 2 = 88 when centred and 200 - 1 - 24 = 175 at the
        // right. The ranges around these values allow for the width of the font in use.
        const int x = static_cast<SHORT>(LOWORD(SendMessageW(e, EM_POSFROMCHAR, 0, 0)));
        EXPECT_GE(x, c.minX);
        EXPECT_LE(x, c.maxX);
        DestroyWindow(e);
    }
}

}  // namespace
}  // namespace np::win::testing

namespace np::win::testing {
namespace {

TEST_F(EditControl, MultilineWithoutHorizontalScrollWrapsAtTheWidth) {
    // About 12 pixels per ideograph in a text area of 98 pixels: 8 fit on a line.
    HWND e = Make(ES_MULTILINE | ES_AUTOVSCROLL, L"", RECT{10, 10, 110, 110});
    // Twenty ideographs at 8 to a line fill two lines and put 4 on a third. The second line should
    // start near character 8, and the bounds below accept 5 to 9.
    SetWindowTextW(e, L"一二三四五六七八九十一二三四五六七八九十");
    const LRESULT lines = SendMessageW(e, EM_GETLINECOUNT, 0, 0);
    EXPECT_GE(lines, 3);
    const int second = static_cast<int>(SendMessageW(e, EM_LINEINDEX, 1, 0));
    EXPECT_GT(second, 4);
    EXPECT_LT(second, 10);
    // Every character of a wrapped line lies inside the control.
    for (int i = 0; i < 20; ++i) {
        const LRESULT pos = SendMessageW(e, EM_POSFROMCHAR, static_cast<WPARAM>(i), 0);
        EXPECT_LT(static_cast<SHORT>(LOWORD(pos)), 100) << i;
    }
    // Latin words move to the next line whole; a word longer than the line is cut.
    SetWindowTextW(e, L"layer wall door window");
    // A wrapped line has no break characters, so the character just before the second line's start
    // belongs to the text. It has to be the blank between two words.
    const int next = static_cast<int>(SendMessageW(e, EM_LINEINDEX, 1, 0));
    ASSERT_GT(next, 0);
    EXPECT_EQ(std::wstring(L"layer wall door window").at(static_cast<size_t>(next) - 1), L' ');
    // These 52 letters hold no blank to wrap at, so more than one line is possible only by cutting
    // the word.
    SetWindowTextW(e, L"abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyz");
    EXPECT_GE(SendMessageW(e, EM_GETLINECOUNT, 0, 0), 2);
    // Hard breaks still break; the caret keeps to the visible lines when it moves down.
    SetWindowTextW(e, L"甲\r\n乙");
    EXPECT_EQ(SendMessageW(e, EM_GETLINECOUNT, 0, 0), 2);
    HWND wide = Make(ES_MULTILINE | ES_AUTOHSCROLL, L"", RECT{10, 120, 110, 190});
    SetWindowTextW(wide, L"一二三四五六七八九十一二三四五六七八九十");
    EXPECT_EQ(SendMessageW(wide, EM_GETLINECOUNT, 0, 0), 1) << "ES_AUTOHSCROLL: no wrapping";
}

// The messages the tests above do not reach: what the dialog manager asks, the font, clearing, the
// modified flag, positions both ways, and the line messages at their edges.
TEST_F(EditControl, DialogCodesFontClearModifiedAndPositionsAtTheirEdges) {
    HWND multi = Make(ES_MULTILINE | ES_AUTOVSCROLL, L"1\r\n2\r\n3\r\n4", RECT{10, 60, 210, 100});
    HWND single = Make(ES_AUTOHSCROLL, L"abc def");  // made last: m_font is its font
    const LRESULT base = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
    EXPECT_EQ(SendMessageW(single, WM_GETDLGCODE, 0, 0), base);
    // A multiline edit also claims Enter and Tab, which a dialog would otherwise use for its
    // default button and for moving the focus.
    EXPECT_EQ(SendMessageW(multi, WM_GETDLGCODE, 0, 0), base | DLGC_WANTALLKEYS)
        << "Enter and Tab stay inside";
    EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageW(single, WM_GETFONT, 0, 0)), m_font);
    EXPECT_EQ(SendMessageW(single, WM_ERASEBKGND, 0, 0), 1) << "the paint covers the background itself";

    EXPECT_EQ(SendMessageW(single, EM_GETMODIFY, 0, 0), FALSE);
    SendMessageW(single, EM_SETMODIFY, TRUE, 0);
    EXPECT_EQ(SendMessageW(single, EM_GETMODIFY, 0, 0), TRUE);
    // The selection from 3 to 7 is " def". WM_CLEAR deletes it and does not need the clipboard.
    SendMessageW(single, EM_SETSEL, 3, 7);
    SendMessageW(single, WM_CLEAR, 0, 0);
    EXPECT_EQ(Text(single), L"abc");
    EXPECT_TRUE(SendMessageW(single, EM_CANUNDO, 0, 0)) << "clearing is an edit like any other";
    SendMessageW(single, EM_SETREADONLY, TRUE, 0);
    SendMessageW(single, EM_SETSEL, 0, 3);
    SendMessageW(single, WM_CLEAR, 0, 0);
    EXPECT_EQ(Text(single), L"abc") << "read-only text is not cleared";

    // A point slightly inside a character has to lead back to that character. Index 3 is the end
    // of "abc", which still has a position, while index 4 has none and gives -1.
    for (int index : {0, 2, 3}) {
        const LRESULT pos = SendMessageW(single, EM_POSFROMCHAR, static_cast<WPARAM>(index), 0);
        const LRESULT hit =
            SendMessageW(single, EM_CHARFROMPOS, 0, MAKELPARAM(LOWORD(pos) + 1, HIWORD(pos) + 2));
        EXPECT_EQ(LOWORD(hit), index);
        EXPECT_EQ(HIWORD(hit), 0) << "the line of the character";
    }
    EXPECT_EQ(SendMessageW(single, EM_POSFROMCHAR, 4, 0), -1) << "past the end";
    // Position 6 is the "3" on line index 2. Only two lines fit in the control, so this line lies
    // below the visible ones and must still be found by its coordinates.
    const LRESULT third = SendMessageW(multi, EM_POSFROMCHAR, 6, 0);
    EXPECT_EQ(
        HIWORD(SendMessageW(multi, EM_CHARFROMPOS, 0, MAKELPARAM(LOWORD(third) + 1, HIWORD(third) + 2))), 2);

    wchar_t line[8] = {8};
    EXPECT_EQ(SendMessageW(multi, EM_GETLINE, 4, reinterpret_cast<LPARAM>(line)), 0) << "no such line";
    EXPECT_EQ(SendMessageW(multi, EM_LINEINDEX, 9, 0), -1);
    EXPECT_FALSE(SendMessageW(single, EM_LINESCROLL, 0, 1)) << "a single line does not scroll by lines";
    EXPECT_TRUE(SendMessageW(multi, EM_LINESCROLL, 0, 2));
    EXPECT_EQ(SendMessageW(multi, EM_GETFIRSTVISIBLELINE, 0, 0), 2);
    EXPECT_TRUE(SendMessageW(multi, EM_LINESCROLL, 0, 10));
    EXPECT_EQ(SendMessageW(multi, EM_GETFIRSTVISIBLELINE, 0, 0), 3) << "stops at the last line";
    EXPECT_EQ(SendMessageW(multi, EM_SCROLL, SB_TOP, 0), FALSE) << "EM_SCROLL moves by lines and pages only";
    EXPECT_EQ(SendMessageW(multi, EM_SCROLL, SB_PAGEUP, 0), MAKELRESULT(static_cast<WORD>(-2), TRUE));
    EXPECT_EQ(SendMessageW(single, EM_GETFIRSTVISIBLELINE, 0, 0), 0);
}

}  // namespace
}  // namespace np::win::testing
