// The floating list box (selection clamping, the icon on the marked row, scrolling to the selection)
// and the rich edit (kept formats applied when the window is made, alignment, swallowed characters,
// the RTF stream reader).
#include <gtest/gtest.h>

#include <string>

#include "controls/QZListBoxFWnd.h"
#include "controls/QZRichEdit.h"
#include "controls/tests/ControlsTestSupport.h"

namespace np::controls::testing {
namespace {

// Drives two controls on a headless host window: a floating list opened as a popup and a rich edit
// docked into the host's root panel. The list tests build a list with MakeList, open it with Show
// and read the picks back from picked, which the selection callback fills. The rich edit tests
// that talk to the native window parent the control and relayout the tree first, then send
// messages to the child window. The stream callback is also called directly, with no window at
// all.
class ListBoxTest : public ControlsUiTest {
protected:
    // The selection callback captures the fixture, so the list must not outlive it; the tests hold
    // the list in a local, which ends with the test body.
    XPtr<CQZListBoxFWnd> MakeList(int count, int maxVisible) {
        MakeHost();
        XPtr<CQZListBoxFWnd> list(new CQZListBoxFWnd());
        for (int i = 0; i < count; ++i) {
            list->Strings.push_back(L"布局" + std::to_wstring(i));
        }
        list->MaxVisibleItems = maxVisible;
        list->NormalBkgnd = MakeSolidBrush(0xFFFFFF).p;
        list->HotBkgnd = MakeSolidBrush(0xEBE9E7).p;
        list->SelectedBkgnd = MakeSolidBrush(0xEBE9E7).p;
        list->Icon = LoadSkinPicture(L"\\xui\\ic_bw.png").p;
        list->SelectionFunction = [this](int i) { picked.push_back(i); };
        return list;
    }
    void Show(CQZListBoxFWnd* list) {
        // The size is asked for once the rows and the maximum are set, and the popup takes it
        // unchanged. Pumping afterwards lets the list settle before a test reads Rows() or clicks.
        const SIZE s = list->GetDesiredSize();
        list->PopupAt(m_host->m_hWnd, RECT{200, 200, 200 + s.cx, 200 + s.cy}, false);
        td::PumpUntilIdle();
    }
    // The row indexes handed to the selection callback, in order; it stays empty when a click
    // changes nothing.
    std::vector<int> picked;
};

TEST_F(ListBoxTest, SizeSelectionAndIcon) {
    XPtr<CQZListBoxFWnd> empty = MakeList(0, 10);
    // With no strings the maximum of 10 stands in for the row count: 10 * 24 + 8 = 248, not just
    // 8.
    EXPECT_EQ(empty->GetDesiredSize().cy, 10 * 24 + 8) << "an empty list is as tall as the maximum";
    XPtr<CQZListBoxFWnd> list = MakeList(3, 10);
    // Three rows have the indexes 0 to 2, so 99 is clamped to the last one.
    list->SetCurSel(99);
    EXPECT_EQ(list->GetCurSel(), 2);
    Show(list.p);
    ASSERT_EQ(list->Rows().size(), 3u);
    EXPECT_NE(list->Rows()[2]->IconPanel->GetBackground(), nullptr);
    EXPECT_EQ(list->Rows()[0]->IconPanel->GetBackground(), nullptr) << "icon area kept empty";
    // Clicking the marked row only hides the list.
    POINT p = ScreenCentre(list->Rows()[2].p);
    td::Click(p.x, p.y);
    td::PumpUntilIdle();
    EXPECT_TRUE(picked.empty());
    EXPECT_FALSE(::IsWindowVisible(list->m_hWnd));
    // The click above hid the list, so it has to be shown again before row 0 can be hit, and the
    // point is worked out afresh.
    Show(list.p);
    p = ScreenCentre(list->Rows()[0].p);
    td::Click(p.x, p.y);
    td::PumpUntilIdle();
    EXPECT_EQ(picked, std::vector<int>{0});
    EXPECT_EQ(list->Rows()[2]->IconPanel->GetBackground(), nullptr);
}

TEST_F(ListBoxTest, ShowingScrollsTheSelectionIntoView) {
    XPtr<CQZListBoxFWnd> list = MakeList(15, 10);
    // Ten rows fit, so unscrolled the list ends at row 9. Row 12 is in view only when 3 to 5 rows
    // are scrolled away.
    list->SetCurSel(12);
    Show(list.p);
    const RECT row = list->Rows()[12]->GetHostRect();
    const RECT frame = list->ScrollFrame()->GetHostRect();
    EXPECT_GE(row.top, frame.top);
    EXPECT_LE(row.bottom, frame.bottom);
}

class RichEditTest : public ControlsUiTest {
protected:
    // The edit comes back without a parent, so a test can set formats before the child window
    // exists. The host is made here, so m_root is ready for SetParent.
    XPtr<CQZRichEdit> MakeEdit(bool multiline) {
        MakeHost();
        XPtr<CQZRichEdit> edit(new CQZRichEdit());
        edit->SetStyle(multiline ? 0x201144 : 0);
        edit->SetDockType(kDockAbsolute2);
        edit->SetRect(RECT{0, 0, 300, 120}, false);
        edit->SetMargin(RECT{10, 10, 0, 0}, false);
        return edit;
    }
    // Asks the window itself, not the kept CharFormat, which tells whether a format really arrived
    // there.
    static DWORD Effects(HWND hwnd) {
        CHARFORMAT2W cf;
        cf.dwMask = CFM_BOLD | CFM_ITALIC;
        ::SendMessageW(hwnd, EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&cf));
        return cf.dwEffects;
    }
};

TEST_F(RichEditTest, KeptFormatsAreAppliedWhenTheWindowIsMade) {
    XPtr<CQZRichEdit> edit = MakeEdit(true);
    // Heights are in twips, 20 to a point, so 180 is 9 points.
    EXPECT_EQ(edit->CharFormat.yHeight, 180);
    edit->SetBold(true);
    EXPECT_TRUE(edit->CharFormat.dwEffects & CFE_BOLD);
    // The kept mask stays 0 although the bold bit is set, so the mask can't be used to see which
    // formats were kept.
    EXPECT_EQ(edit->CharFormat.dwMask, 0u);
    edit->SetParent(m_root.p);
    m_root->RelayoutTree();
    td::PumpUntilIdle();
    HWND hwnd = edit->GetChildHwnd();
    ASSERT_NE(hwnd, nullptr);
    EXPECT_TRUE(Effects(hwnd) & CFE_BOLD);
    // Bold was set before the window existed and had to be kept; italic takes the other path,
    // straight to a live window.
    edit->SetItalic(true);
    EXPECT_TRUE(Effects(hwnd) & CFE_ITALIC);
    wchar_t cls[64] = {};
    ::GetClassNameW(hwnd, cls, 64);
    EXPECT_EQ(std::wstring(cls), L"NpQZRichEdit");
}

TEST_F(RichEditTest, AlignmentRealignsEveryParagraphAndKeepsTheSelection) {
    XPtr<CQZRichEdit> edit = MakeEdit(true);
    edit->SetParent(m_root.p);
    m_root->RelayoutTree();
    HWND hwnd = edit->GetChildHwnd();
    ::SetWindowTextW(hwnd, L"第一段\r第二段");
    // Characters 0 to 2 are the first paragraph, 3 is the break and 4 to 6 are the second. The
    // selection 1 to 2 lies in the first alone, while the caret at 5 further down reads the
    // second.
    CHARRANGE sel{1, 2};
    ::SendMessageW(hwnd, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&sel));
    edit->SetParagraphAlign(1);
    CHARRANGE after{};
    ::SendMessageW(hwnd, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&after));
    EXPECT_EQ(after.cpMin, 1);
    EXPECT_EQ(after.cpMax, 2);
    CHARRANGE second{5, 5};
    ::SendMessageW(hwnd, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&second));
    PARAFORMAT2 pf;
    ::SendMessageW(hwnd, EM_GETPARAFORMAT, 0, reinterpret_cast<LPARAM>(&pf));
    EXPECT_EQ(pf.wAlignment, PFA_CENTER) << "the second paragraph too";
    // 7 is no known alignment; it falls back to left and does not leave the centring from before
    // in place.
    edit->SetParagraphAlign(7);
    EXPECT_EQ(edit->ParaFormat.wAlignment, PFA_LEFT);
}

TEST_F(RichEditTest, CancelledCharactersAndEnterInOneLine) {
    for (bool multiline : {false, true}) {
        SCOPED_TRACE(multiline);
        XPtr<CQZRichEdit> edit = MakeEdit(multiline);
        edit->SetParent(m_root.p);
        m_root->RelayoutTree();
        struct TCanceller : IEventObserver {
            UINT OnEvent(int id, CXElement*, INT_PTR p) override {
                // What p points to depends on the event, so it is read only after the id has
                // matched.
                auto* ch = reinterpret_cast<TXRichEditChar*>(p);
                if (id == kRichEditChar && ch && ch->Char == L'x') {
                    ch->Cancel = TRUE;
                }
                // The character is dropped through the Cancel field; the return value is 0 either
                // way.
                return 0;
            }
            UINT OnElementEvent(int id, CXElement* s, INT_PTR p) override { return OnEvent(id, s, p); }
        } canceller;
        edit->AddEventObserver(kRichEditChar, &canceller);
        HWND hwnd = edit->GetChildHwnd();
        ::SetFocus(hwnd);
        // The x is cancelled, leaving "ab". Enter then adds a line break in the multiline edit and
        // nothing in the single-line one, so "c" gives "ab\r\nc" or "abc".
        td::TypeText(L"axb");
        td::Key(VK_RETURN);
        td::TypeText(L"c");
        td::PumpUntilIdle();
        wchar_t text[64] = {};
        ::GetWindowTextW(hwnd, text, 64);
        EXPECT_EQ(std::wstring(text), multiline ? L"ab\r\nc" : L"abc");
        // The canceller is a local of this pass, so it is taken off before it goes out of scope.
        // The next pass makes its own host.
        edit->RemoveEventObserver(kRichEditChar, &canceller);
        ::DestroyWindow(m_host->m_hWnd);
    }
}

TEST(RichEditStream, TenThousandBytesComeInFourReads) {
    const std::string rtf(10000, 'r');
    const char* position = rtf.c_str();
    std::vector<BYTE> buffer(4096);
    std::vector<LONG> reads;
    // 10000 bytes are 4096 + 4096 + 1808, then a read of 0 marks the end. The limit of five passes
    // stops the loop if the end is never reported, and -1 would show a count that was not written.
    for (int i = 0; i < 5; ++i) {
        LONG read = -1;
        // The cookie is the address of the position pointer, which the callback moves on. No
        // length is passed, so the end is found by the string's closing zero.
        EXPECT_EQ(CQZRichEdit::ReadTextChunk(reinterpret_cast<DWORD_PTR>(&position), buffer.data(), 4096, &read), 0u);
        reads.push_back(read);
        if (read == 0) {
            break;
        }
    }
    EXPECT_EQ(reads, (std::vector<LONG>{4096, 4096, 1808, 0}));
}

TEST_F(RichEditTest, DefaultHeightAt150PercentAnd144Dpi) {
    SetScale(150);
    XPtr<CQZRichEdit> edit(new CQZRichEdit());
    EXPECT_EQ(edit->CharFormat.yHeight, 180);
    // 15 at 150 % is 22.5, rounded to 23 pixels; 23 * 1440 / 144 gives 230 twips. The default text
    // height above does not grow with the scale.
    EXPECT_EQ(PixelsToTwips(15), 230) << "23 pixels at 144 DPI";
}

TEST_F(RichEditTest, StreamedRtfShowsItsText) {
    XPtr<CQZRichEdit> edit = MakeEdit(true);
    edit->SetParent(m_root.p);
    m_root->RelayoutTree();
    const std::string rtf = "{\\rtf1\\ansi Hello {\\b world}}";
    // EM_STREAMIN returns only when reading is over, so the text and the position can be locals.
    const char* position = rtf.c_str();
    EDITSTREAM stream;
    stream.dwCookie = reinterpret_cast<DWORD_PTR>(&position);
    stream.pfnCallback = &CQZRichEdit::ReadTextChunk;
    ::SendMessageW(edit->GetChildHwnd(), EM_STREAMIN, SF_RTF, reinterpret_cast<LPARAM>(&stream));
    wchar_t text[64] = {};
    ::GetWindowTextW(edit->GetChildHwnd(), text, 64);
    EXPECT_EQ(std::wstring(text), L"Hello world");
}

}  // namespace
}  // namespace np::controls::testing
