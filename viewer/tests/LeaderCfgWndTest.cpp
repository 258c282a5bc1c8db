// The arrow leader's settings window over a real drawing's view: the text tool row writing into the edit
// the user worked in last, the texts and choices stored in the tool's record with their change codes,
// the colours of the settings hub, and the tool's record handed over through the view.
#include <gtest/gtest.h>

#include <algorithm>

#include "app/PVConfigMgr.h"
#include "app/windows/ShellBox.h"
#include "draw/ToolParamsForCfg.h"
#include "edit/EditClasses.h"
#include "measure/LeaderDraggers.h"
#include "measure/MeasureClasses.h"
#include "ui/controls/tests/ControlPictures.h"
#include "view/CadEditor.h"
#include "view/CadView.h"
#include "view/MeasureNormalParamMge.h"
#include "view/SnapManager.h"
#include "view/ToolCfgWindows.h"
#include "view/ViewHostWindows.h"
#include "view/tools/ViewToolClasses.h"
#include "viewer/mainframe/EntityOperationClasses.h"
#include "viewer/panels/SpecialCharactersWnd.h"
#include "viewer/panels/toolcfg/DrawLTLeaderDimCfgWnd.h"
#include "viewer/panels/toolcfg/DrawLeaderDimCfgWnd.h"
#include "viewer/panels/toolcfg/DrawMLeaderDimCfgWnd.h"
#include "viewer/panels/toolcfg/ToolCfgWindowHost.h"
#include "viewer/tests/ViewerTestSupport.h"

using namespace np::viewer::testing;

namespace {

// Each test gets a copy of plan.dwg open in the main window, with the view's settings hub
// subscribed. The windows under test share that one view and hub. m_codes and m_notices grow
// through the whole test, so an exact count needs a clear() just before the step it measures.
class LeaderCfgWndTest : public ViewerTest {
protected:
    void SetUp() override {
        // The registrations run before the main window and the drawing exist, because opening the
        // document already builds a view. TearDown undoes them in the opposite order, once the
        // windows and the base fixture are gone.
        RegisterDraggerBaseClasses();
        RegisterViewToolClasses();
        // The snap manager, made with each view as in the program, is how a started tool finds its view.
        if (!odrxIsClassRegistered(kSnapManagerClassName)) {
            // The fixture's TearDown does not unregister the edit classes, so the check above
            // prevents a second registration when an earlier test in the same process left them in
            // place.
            RegisterEditClasses();
        }
        RegisterEntityOperationClasses();
        RegisterMeasureClasses();
        InstallCadEditorFactory();
        ViewerTest::SetUp();
        m_frame = ShowMainWindow();
        m_doc = OpenAndWait(CopyOfSample("plan.dwg").wstring());
        ASSERT_NE(m_doc, nullptr);
        m_view = m_doc->GetView();
        m_hub = m_view->GetMeasureParamMge();
        ASSERT_NE(m_hub, nullptr);
        // The callback captures the fixture, and the fixture's address is also the subscription
        // key. TearDown has to unsubscribe with that same key, or the hub could call into a
        // destroyed test object.
        m_hub->Subscribe(this, [this](int kind) { m_notices.push_back(kind); });
    }
    void TearDown() override {
        // GoogleTest runs TearDown even when an ASSERT in SetUp has stopped it early, so the hub
        // can still be null here.
        if (m_hub) {
            m_hub->Unsubscribe(this);
        }
        // Close is called on all three windows whichever of them the test opened, and before the
        // base fixture takes down the main window and the document they were opened on.
        CDrawLeaderDimCfgWnd::Close();
        CDrawMLeaderDimCfgWnd::Close();
        CDrawLTLeaderDimCfgWnd::Close();
        ViewerTest::TearDown();
        UnregisterMeasureClasses();
        UnregisterEntityOperationClasses();
        UnregisterViewToolClasses();
        UnregisterDraggerBaseClasses();
    }
    // Opens the arrow leader's window on the given record and keeps that record in m_record, so a
    // test can compare what the controls show with what was stored. A second call replaces
    // m_record, and m_codes is not cleared.
    CDrawLeaderDimCfgWnd* Open(std::shared_ptr<CDELeaderDimensionData> record) {
        m_record = std::move(record);
        CDrawLeaderDimCfgWnd* wnd =
            CDrawLeaderDimCfgWnd::Show(m_frame->m_hWnd, m_view, nullptr, nullptr, 40, m_hub, m_record);
        td::PumpUntilIdle();
        if (wnd) {
            // The handler goes on after Show and the pump, so m_codes holds what the window
            // reports from this point on.
            wnd->SetNotifyHandler([this](int code) { m_codes.push_back(code); });
        }
        return wnd;
    }
    // Sets the text first and the selection last, because replacing an edit's text discards its
    // selection. The end is exclusive: 1 to 2 in "a1b" selects the "1", and equal values place a
    // caret. The new text may itself be reported as a change, so tests that count codes clear them
    // after this call.
    static void Select(CXEdit* edit, const std::wstring& text, int start, int end) {
        edit->SetText(text);
        td::PumpUntilIdle();
        SendMessageW(edit->GetChildHwnd(), EM_SETSEL, WPARAM(start), LPARAM(end));
    }
    // Reads the selection from the native child edit; an equal start and end mean a bare caret.
    static std::pair<DWORD, DWORD> Selection(CXEdit* edit) {
        DWORD start = 0, end = 0;
        SendMessageW(edit->GetChildHwnd(), EM_GETSEL, WPARAM(&start), LPARAM(&end));
        return {start, end};
    }
    // Hands the click straight to the window's event handler, with no mouse input. If the button
    // opens a modal box, this call returns only after that box closes, so an OnNextModalRun
    // callback must be set beforehand.
    void Press(CDrawLeaderDimCfgWnd* wnd, const wchar_t* name) {
        wnd->OnControlEvent(kButtonClick, FindElement(wnd->m_hWnd, name), 0);
        td::PumpUntilIdle();
    }
    // The value is flipped before the event is sent, so the handler sees the state a real click
    // would leave. Called on a box that is already checked, it arrives as unchecked, and the
    // window must decide whether to put the check back.
    void Check(CDrawLeaderDimCfgWnd* wnd, int type) {
        CXCheckBox* box = wnd->GetAlignCheck(type);
        box->CheckValue = box->CheckValue == kChecked ? kUnchecked : kChecked;  // the box's own toggle
        wnd->OnControlEvent(400, box, 0);
    }

    CPVMainFrame* m_frame = nullptr;
    CCadDoc* m_doc = nullptr;
    CCadView* m_view = nullptr;
    // Shared with the view: the windows opened by the tests get this same hub, so a colour set
    // through it reaches them and m_notices.
    std::shared_ptr<CMeasureNormalParamMge> m_hub;
    // The record last passed to Open, the same object the window writes into.
    std::shared_ptr<CDELeaderDimensionData> m_record;
    // The kinds of change announced by the hub, in order.
    std::vector<int> m_notices;
    // Change codes from the window made by Open, in order: 0 for the upper text, 1 for the lower
    // text, 2 for the alignment and 3 for the head shape. The other two leader windows number
    // their changes differently, and their tests collect them in local vectors.
    std::vector<int> m_codes;
};

}  // namespace

TEST_F(LeaderCfgWndTest, TheToolRowInsertsItsCodesAtTheCaret) {
    CDrawLeaderDimCfgWnd* wnd = Open(std::make_shared<CDELeaderDimensionData>());
    ASSERT_NE(wnd, nullptr);
    CXEdit* top = wnd->GetTopEdit();
    ASSERT_NE(top, nullptr);
    ASSERT_TRUE(top->GetChildHwnd());
    EXPECT_EQ(wnd->GetTargetEdit(), top) << "the upper text first";
    // %%d, %%p and %%c are the AutoCAD text codes for the degree, plus-minus and diameter signs.
    // In the steel entries the braces confine the font change to the single letter inside, so the
    // text after it keeps its own font.
    struct Case {
        const wchar_t* button;
        std::wstring inserted;
    } cases[] = {
        {L"btnDegree", L"%%d"},         {L"btnTolerance", L"%%p"},      {L"btnDiameter", L"%%c"},
        {L"btnPercent", L"%"},          {L"btnAngle", L"\u2220"},       {L"btnSteel1", L"{\\fSJQY;A}"},
        {L"btnSteel2", L"{\\fSJQY;B}"}, {L"btnSteel3", L"{\\fSJQY;C}"}, {L"btnSteel4", L"{\\fSJQY;D}"}};
    for (const Case& c : cases) {
        // The wide name is narrowed character by character, which works because the button names
        // are plain ASCII.
        SCOPED_TRACE(std::string(c.button, c.button + std::wcslen(c.button)));
        Select(top, L"a1b", 1, 2);  // the 1 selected: replaced
        m_codes.clear();
        Press(wnd, c.button);
        EXPECT_EQ(top->GetText(), L"a" + c.inserted + L"b");
        EXPECT_EQ(m_record->m_upperText, top->GetText());
        ASSERT_FALSE(m_codes.empty());
        // Only the last code is checked, since the edit's own change report may come in addition
        // to the one from the button.
        EXPECT_EQ(m_codes.back(), 0);
        // The caret must end up right behind the inserted code with nothing selected. For "%%d"
        // the text becomes "a%%db" and the caret stands at 1 + 3 = 4, so the next button press
        // continues from there.
        const auto [start, end] = Selection(top);
        EXPECT_EQ(start, DWORD(1 + c.inserted.size()));
        EXPECT_EQ(end, start);
    }
    // U+2220 fits in one UTF-16 unit, so a size of 1 means the sign is there exactly once.
    EXPECT_EQ(CLeaderCfgWndBase::InsertedText(6).size(), 1u) << "one angle sign";
}

TEST_F(LeaderCfgWndTest, SuperscriptSubscriptAndNoSelection) {
    CDrawLeaderDimCfgWnd* wnd = Open(std::make_shared<CDELeaderDimensionData>());
    ASSERT_NE(wnd, nullptr);
    CXEdit* top = wnd->GetTopEdit();
    // Both buttons wrap the selected characters in MText codes. For "m2" with the "2" selected,
    // the result stacks the 2 over an empty lower part at half height. For "H2O" the "2" is only
    // made smaller (0.28 of the height), and the "O" stays outside the braces. Despite its name,
    // btnSquareRoot makes the subscript.
    struct Case {
        const wchar_t* button;
        std::wstring text;
        int start, end;
        std::wstring result;
    } cases[] = {{L"btnSquare", L"m2", 1, 2, L"m{\\A1;\\H0.5x;\\S2^;}"},
                 {L"btnSquareRoot", L"H2O", 1, 2, L"H{\\H0.28x;2}O"}};
    for (const Case& c : cases) {
        Select(top, c.text, c.start, c.end);
        m_codes.clear();
        Press(wnd, c.button);
        EXPECT_EQ(top->GetText(), c.result);
        EXPECT_EQ(m_record->m_upperText, c.result);
        ASSERT_FALSE(m_codes.empty());
        EXPECT_EQ(m_codes.back(), 0);
    }
    // The wrapped text up to the closing brace is 12 characters long, so the caret stands at 12,
    // just before the "O".
    EXPECT_EQ(Selection(top).first, DWORD(std::wstring(L"H{\\H0.28x;2}").size()))
        << "the caret after the code";

    // Only a caret: the box says so, then the whole text is selected in the focused edit.
    Select(top, L"m2", 2, 2);
    m_codes.clear();
    std::wstring shown;
    // Registered before the press, because Press stays inside the box's modal loop. The close
    // command is posted, so the loop picks it up once it runs; without it the test would hang
    // there.
    CShellBox::OnNextModalRun([&](HWND box) {
        shown = box ? L"seen" : L"";
        PostMessageW(box, WM_SYSCOMMAND, SC_CLOSE, 0);
    });
    Press(wnd, L"btnSquare");
    EXPECT_EQ(shown, L"seen") << "a box came up";
    EXPECT_EQ(top->GetText(), L"m2");
    EXPECT_TRUE(m_codes.empty());
    EXPECT_TRUE(top->HasFocus());
    // The selection now spans the whole text, 0 to 2, where it was a caret at 2 before the press.
    EXPECT_EQ(Selection(top), std::make_pair(DWORD(0), DWORD(2)));
}

// Only a caret in the edit: the box names what to select for each of the two wrapping buttons, and the
// edit then holds the focus with its whole text selected.
TEST_F(LeaderCfgWndTest, AnEmptySelectionNamesWhatToSelect) {
    CDrawLeaderDimCfgWnd* wnd = Open(std::make_shared<CDELeaderDimensionData>());
    ASSERT_NE(wnd, nullptr);
    CXEdit* top = wnd->GetTopEdit();
    struct Case {
        const wchar_t* button;
        // The two messages differ in one character: 上标 is superscript and 下标 is subscript.
        const wchar_t* text;
    } cases[] = {{L"btnSquare", L"请先在文本框中选中需上标的文字"},
                 {L"btnSquareRoot", L"请先在文本框中选中需下标的文字"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.button, c.button + std::wcslen(c.button)));
        Select(top, L"H2O", 1, 1);
        // Cleared after Select, so a report of the text set there is not mistaken for one caused
        // by the button.
        m_codes.clear();
        std::wstring title, text;
        CShellBox::OnNextModalRun([&](HWND box) {
            td::PumpUntilIdle();
            // If the element is missing or of another type, the string stays empty and the
            // comparison below fails, with no crash inside the modal loop.
            if (auto* st = dynamic_cast<CXStatic*>(FindElement(box, L"stTitle"))) {
                title = st->GetText();
            }
            if (auto* st = dynamic_cast<CXStatic*>(FindElement(box, L"stText"))) {
                text = st->GetText();
            }
            PostMessageW(box, WM_SYSCOMMAND, SC_CLOSE, 0);
        });
        Press(wnd, c.button);
        EXPECT_EQ(title, L"无选中文字");
        EXPECT_EQ(text, c.text);
        EXPECT_EQ(top->GetText(), L"H2O");
        EXPECT_TRUE(m_codes.empty());
        EXPECT_TRUE(top->HasFocus());
        EXPECT_EQ(Selection(top), std::make_pair(DWORD(0), DWORD(3)));
    }
}

TEST_F(LeaderCfgWndTest, ThePickerOpensBesideTheWindowOnThePageLastLeftInIt) {
    CDrawLeaderDimCfgWnd* wnd = Open(std::make_shared<CDELeaderDimensionData>());
    ASSERT_NE(wnd, nullptr);
    CXEdit* top = wnd->GetTopEdit();
    // One run of the picker from the window's last button: where it sat, whether the window was
    // disabled meanwhile, and which page it opened on; then act leaves it.
    struct Run {
        RECT picker{};
        bool ownerEnabled = true;
        std::wstring shownPage;
    };
    // Runs the picker once and returns what was seen while it was open. The callback writes into
    // the local run by reference, which holds because Press does not return until the picker has
    // closed. For that reason act must end the picker on each of its paths.
    auto pick = [&](CDrawLeaderDimCfgWnd* w, std::function<void(HWND)> act) {
        Run run;
        CShellBox::OnNextModalRun([&, w](HWND box) {
            td::PumpUntilIdle();
            ::GetWindowRect(box, &run.picker);
            run.ownerEnabled = IsWindowEnabled(w->m_hWnd);
            // The pages are listed in tab order, so their positions match GetPickerPage: the Greek
            // letters are 0, punctuation is 4 and the last page is 5. If no page is visible,
            // shownPage stays empty.
            for (const wchar_t* page : {L"dpGreekLetters", L"dpNumericSymbols", L"dpRomanNumerals",
                                        L"dpDigitalOrder", L"dpPunctuation", L"dpOther"}) {
                CXFrame* panel = FindElement(box, page);
                if (panel && panel->IsVisible()) {
                    run.shownPage = page;
                }
            }
            act(box);
        });
        Press(w, L"btnMoreSChar");
        return run;
    };
    // Builds an act that switches to a tab and then closes the picker without choosing a
    // character. The pump between the two lets the page change take effect before the close.
    auto leaveOn = [](const wchar_t* tab) {
        return [tab](HWND box) {
            ClickFrame(box, FindElement(box, tab));
            td::PumpUntilIdle();
            PostMessageW(box, WM_SYSCOMMAND, SC_CLOSE, 0);
        };
    };

    // The caret is placed behind the "20". It must survive the first run of the picker, because
    // the second run inserts there without selecting again.
    Select(top, L"20", 2, 2);
    Run first = pick(wnd, leaveOn(L"btnPunctuation"));
    EXPECT_EQ(first.shownPage, L"dpGreekLetters") << "a new window starts on the first page";
    RECT own{};
    GetWindowRect(wnd->m_hWnd, &own);
    EXPECT_EQ(first.picker.left, own.right + 1) << "1 px right of the window's top-right corner";
    EXPECT_EQ(first.picker.top, own.top);
    EXPECT_FALSE(first.ownerEnabled) << "the window is disabled while the picker runs";
    EXPECT_TRUE(IsWindowEnabled(wnd->m_hWnd));
    EXPECT_EQ(wnd->GetPickerPage(), 4);
    EXPECT_EQ(top->GetText(), L"20") << "closed without a pick: nothing inserted";

    // Again in the same window: the page left last, and a double click inserts at the caret.
    m_codes.clear();
    // Two clicks on the same cell make up the double click. This path posts no close message,
    // since the pick itself ends the picker; only the branch for a missing row closes it by hand,
    // so that a failure does not hang the test.
    Run second = pick(wnd, [](HWND box) {
        CXFrame* row = FindElement(box, L"dpPRow1");
        if (!row || row->GetChildCount() == 0) {
            ADD_FAILURE() << "no first row of punctuation";
            PostMessageW(box, WM_SYSCOMMAND, SC_CLOSE, 0);
            return;
        }
        CXFrame* cell = row->GetChild(0);
        ClickFrame(box, cell);
        ClickFrame(box, cell);
        td::PumpUntilIdle();
    });
    EXPECT_EQ(second.shownPage, L"dpPunctuation");
    // The first cell of the first row must match the first character in the page's own table, so
    // the expected text follows the table when it changes.
    const wchar_t firstPunctuation = CSpecialCharactersWnd::PageCharacters(4)[0];
    EXPECT_EQ(top->GetText(), std::wstring(L"20") + firstPunctuation);
    EXPECT_EQ(m_record->m_upperText, top->GetText());
    ASSERT_FALSE(m_codes.empty());
    EXPECT_EQ(m_codes.back(), 0);

    // A new window of the class (the tool run again) starts on the first page once more.
    CDrawLeaderDimCfgWnd* again = Open(std::make_shared<CDELeaderDimensionData>());
    ASSERT_NE(again, nullptr);
    // The remembered page belongs to the window object: the earlier window stood at 4, while this
    // one starts at 0.
    EXPECT_EQ(again->GetPickerPage(), 0);
    Run third = pick(again, leaveOn(L"btnOther"));
    EXPECT_EQ(third.shownPage, L"dpGreekLetters");
    EXPECT_EQ(again->GetPickerPage(), 5);
}

TEST_F(LeaderCfgWndTest, TheTargetFollowsTheFocusAndAlignmentZeroSendsItUp) {
    auto record = std::make_shared<CDELeaderDimensionData>();
    // Set before the window opens, because with alignment 1 the lower edit starts enabled; with 0
    // it would be disabled.
    record->m_textAlignType = 1;
    CDrawLeaderDimCfgWnd* wnd = Open(record);
    ASSERT_NE(wnd, nullptr);
    CXEdit* bottom = wnd->GetBottomEdit();
    EXPECT_EQ(wnd->GetAlignCheck(1)->CheckValue, kChecked);
    EXPECT_TRUE(bottom->IsEnabled());
    // The focus event is passed in directly, with the edit as its last argument, so the target
    // changes without depending on the real keyboard focus.
    wnd->OnControlEvent(kEditEventSetFocus, bottom, INT_PTR(bottom));
    EXPECT_EQ(wnd->GetTargetEdit(), bottom);
    Select(bottom, L"下", 1, 1);
    m_codes.clear();
    Press(wnd, L"btnDegree");
    EXPECT_EQ(m_record->m_lowerText, L"下%%d");
    // The edit's own change report and the row's store both say "lower text".
    ASSERT_FALSE(m_codes.empty());
    EXPECT_TRUE(std::all_of(m_codes.begin(), m_codes.end(), [](int c) { return c == 1; }));

    // At the line's end, above only: the lower text is kept but not edited, the row writes above.
    m_codes.clear();
    // One click on the box for alignment 0 changes three things: the lower edit is disabled, the
    // target moves up and the record gets 0. They are reported together as a single code 2.
    Check(wnd, 0);
    EXPECT_FALSE(bottom->IsEnabled());
    EXPECT_EQ(bottom->GetText(), L"下%%d");
    EXPECT_EQ(wnd->GetTargetEdit(), wnd->GetTopEdit());
    EXPECT_EQ(m_record->m_textAlignType, 0);
    EXPECT_EQ(m_codes, std::vector<int>{2});
    // The middle: the lower text again, stored once; the same box again calls nothing.
    m_codes.clear();
    Check(wnd, 1);
    EXPECT_TRUE(bottom->IsEnabled());
    // The boxes behave like radio buttons: checking one clears the other.
    EXPECT_EQ(wnd->GetAlignCheck(0)->CheckValue, kUnchecked);
    EXPECT_EQ(m_record->m_textAlignType, 1);
    EXPECT_EQ(m_codes, std::vector<int>{2});
    m_codes.clear();
    // Check turns the box off before sending the event. The window turns it on again, so one
    // alignment stays chosen, and since the stored value is unchanged it reports nothing.
    Check(wnd, 1);
    EXPECT_EQ(wnd->GetAlignCheck(1)->CheckValue, kChecked);
    EXPECT_TRUE(m_codes.empty());

    // Typing stores every change.
    m_codes.clear();
    bottom->SetText(L"下2");
    wnd->OnControlEvent(kEditEventChange, bottom, 0);
    EXPECT_EQ(m_record->m_lowerText, L"下2");
    ASSERT_FALSE(m_codes.empty());
    EXPECT_EQ(m_codes.back(), 1);
    // Esc in an edit goes to the view.
    unsigned long long esc = VK_ESCAPE;
    wnd->OnControlEvent(kEditEventKeyDown, bottom, INT_PTR(&esc));
    MSG msg{};
    // The window posts the key to the view's queue. There must be no pump before this line, or the
    // message would be dispatched and no longer be found. PM_REMOVE takes it out, so the view does
    // not act on it later.
    ASSERT_TRUE(PeekMessageW(&msg, m_view->GetHwnd(), WM_KEYDOWN, WM_KEYDOWN, PM_REMOVE));
    EXPECT_EQ(msg.wParam, WPARAM(VK_ESCAPE));
}

TEST_F(LeaderCfgWndTest, HeadShapesStoredValuesAndColours) {
    // The same out-of-range shape goes into both the program's configuration and the record.
    // Opening the window must repair both to 0, the arrow.
    CPVConfigMgr::GetInstance()->leaderhstype = 7;
    auto settings = std::make_shared<CDELeaderDimDataForCfg>();
    settings->m_headShapeType = 7;
    CDrawLeaderDimCfgWnd* wnd = Open(settings);
    ASSERT_NE(wnd, nullptr);
    EXPECT_EQ(wnd->GetHeadShapeList()->GetText(), L"箭头");
    EXPECT_EQ(settings->m_headShapeType, 0);
    EXPECT_EQ(CPVConfigMgr::GetInstance()->leaderhstype, 0) << "the repaired shape is kept";
    EXPECT_TRUE(m_codes.empty()) << "without a word to the tool";

    CXComboBox* shapes = wnd->GetHeadShapeList();
    // SetText alone stands in for the list's new text; the event below makes the window look that
    // text up. 十字, the cross, is shape 2, and the new value goes into the record as well as the
    // configuration.
    shapes->SetText(L"十字");
    wnd->OnControlEvent(kComboTextChanged, shapes, 0);
    EXPECT_EQ(settings->m_headShapeType, 2);
    EXPECT_EQ(CPVConfigMgr::GetInstance()->leaderhstype, 2);
    EXPECT_EQ(m_codes, std::vector<int>{3});
    m_codes.clear();
    // This text matches no entry in the list, so the window ignores it and no code is sent.
    shapes->SetText(L"别的");
    wnd->OnControlEvent(kComboTextChanged, shapes, 0);
    EXPECT_TRUE(m_codes.empty());

    // A line colour picked here reaches the others; a text colour from elsewhere shows here.
    m_notices.clear();
    wnd->OnLineColorPicked(OdCmColor::fromACI(3));
    EXPECT_EQ(m_notices, std::vector<int>{kMNPMeasureLineColor});
    EXPECT_EQ(MakeMeasureLineColor().colorIndex(), 3);
    CColorComboBox* text = wnd->GetTextColorBox();
    ASSERT_NE(text, nullptr);
    // The face text for colour 5 is noted first and the box is then moved to 4. Without that step
    // the comparison below would pass even if the hub's change never reached the box.
    text->SetColor(OdCmColor::fromACI(5));
    const std::wstring five = text->FaceText();
    text->SetColor(OdCmColor::fromACI(4));
    m_hub->SetMeasureTextColor(nullptr, OdCmColor::fromACI(5));
    EXPECT_EQ(text->FaceText(), five);
    // The line colour list must offer concrete colours only, so neither ByLayer nor ByBlock may
    // appear among its items.
    for (const auto& item : wnd->GetLineColorBox()->ShownItems()) {
        EXPECT_FALSE(item->color.isByLayer() || item->color.isByBlock());
    }
}

TEST_F(LeaderCfgWndTest, TheViewHandsTheToolsRecordAndTheToolsHandlerOver) {
    // From here the view can open the settings windows itself. The host is set for the whole
    // process, so the test clears it again at its end.
    InstallToolCfgWindowHost();
    auto settings = std::make_shared<CDELeaderDimDataForCfg>();
    CadSideWindowPtr handle = m_view->ShowLeaderDimCfgWnd(settings);
    td::PumpUntilIdle();
    ASSERT_TRUE(handle);
    CDrawLeaderDimCfgWnd* wnd = CDrawLeaderDimCfgWnd::Current();
    ASSERT_NE(wnd, nullptr);
    // This compares pointers: the window works on the tool's own record, so an edit is visible to
    // the tool without being copied back.
    EXPECT_EQ(wnd->GetLeaderRecord(), settings);
    EXPECT_STREQ(wnd->GetWndClassName(), L"QZQJ_DrawLeaderDimCfgWnd_Cls");
    // The view returns only a general handle. The interface for a drawing tool is obtained from it
    // by the window's id, and the tool uses that interface to set its handler and close the
    // window.
    IDrawToolCfgWnd* tool = AsDrawToolCfgWnd(handle.p, IID_CDrawLeaderDimCfgWnd);
    ASSERT_NE(tool, nullptr);
    std::vector<int> codes;
    // The handler refers to the local vector, so the window is closed below before the vector goes
    // out of scope.
    tool->SetNotifyHandler([&](int code) { codes.push_back(code); });
    // The caret is at the very start, so the diameter code lands in front: "20" becomes "%%c20".
    Select(wnd->GetTopEdit(), L"20", 0, 0);
    Press(wnd, L"btnDiameter");
    EXPECT_EQ(settings->m_upperText, L"%%c20");
    ASSERT_FALSE(codes.empty());
    EXPECT_EQ(codes.back(), 0);
    // Below the operation hint bar.
    RECT own{}, viewRect{};
    GetWindowRect(wnd->m_hWnd, &own);
    GetWindowRect(m_view->GetHwnd(), &viewRect);
    EXPECT_GE(own.top - viewRect.top, 5);
    // Close destroys the window even though the handle is still held, so Current() is already null
    // before the handle is released.
    tool->Close();
    EXPECT_EQ(CDrawLeaderDimCfgWnd::Current(), nullptr);
    handle = nullptr;
    SetCadViewWindowHost(nullptr);
}

// The arrow leader started in the view opens its window, and every change made there reaches the values
// the tool's preview is drawn with.
TEST_F(LeaderCfgWndTest, TheRunningArrowLeaderFollowsEachChangeOfItsWindow) {
    InstallToolCfgWindowHost();
    m_view->ToolCommand(123);
    td::PumpUntilIdle();
    auto* editor = dynamic_cast<CCadEditor*>(m_view->GetEditor().get());
    ASSERT_NE(editor, nullptr);
    auto* tool = dynamic_cast<CDrawCstmLeaderDimDragger*>(editor->GetActiveDragger());
    ASSERT_NE(tool, nullptr);
    CDrawLeaderDimCfgWnd* wnd = CDrawLeaderDimCfgWnd::Current();
    ASSERT_NE(wnd, nullptr);
    // The window edits the tool's settings object directly. The checks below read GetCurrent(),
    // the values the preview uses, so they prove that each change was also taken over by the
    // running tool.
    EXPECT_EQ(wnd->GetLeaderRecord(), tool->GetSettings());

    Select(wnd->GetTopEdit(), L"20", 0, 0);
    Press(wnd, L"btnDiameter");
    EXPECT_EQ(tool->GetCurrent().m_upperText, L"%%c20");
    const int alignment = tool->GetCurrent().m_textAlignType;
    // The starting alignment comes from the tool's settings, so the test picks a different one:
    // from 1 it goes to 0, from anything else to 1. Picking the current one would change nothing.
    Check(wnd, alignment == 1 ? 0 : 1);
    EXPECT_NE(tool->GetCurrent().m_textAlignType, alignment);
    if (tool->GetCurrent().m_textAlignType != 1) {
        Check(wnd, 1);  // the middle, where the lower text is edited
    }
    wnd->GetBottomEdit()->SetText(L"H=3");
    wnd->OnControlEvent(kEditEventChange, wnd->GetBottomEdit(), 0);
    td::PumpUntilIdle();
    EXPECT_EQ(tool->GetCurrent().m_lowerText, L"H=3");
    CXComboBox* shapes = wnd->GetHeadShapeList();
    shapes->SetText(L"十字");
    wnd->OnControlEvent(kComboTextChanged, shapes, 0);
    EXPECT_EQ(tool->GetCurrent().m_headShapeType, 2);

    // Cancelling the tool must also close the window; the test does not call Close itself.
    editor->CancelTool();
    td::PumpUntilIdle();
    EXPECT_EQ(CDrawLeaderDimCfgWnd::Current(), nullptr) << "the tool's end closes its window";
    SetCadViewWindowHost(nullptr);
}

// An entry picked from a list of a leader window is stored and reported once; the entry shown picked
// again stores and reports nothing.
TEST_F(LeaderCfgWndTest, AListEntryPickedAgainCallsNothing) {
    CDrawLeaderDimCfgWnd* arrow = Open(std::make_shared<CDELeaderDimensionData>());
    ASSERT_NE(arrow, nullptr);
    auto multiRecord = std::make_shared<CDEMLeaderDimensionData>();
    // The stored angle is one more than its place in the list, because 0 means off: entry 1 (45)
    // is stored as 2, and 4 stands for 90. Starting from 4, the pick of 45 below is a real change.
    multiRecord->m_fixedAngleType = 4;  // on, so the angle list takes picks
    CDrawMLeaderDimCfgWnd* multi =
        CDrawMLeaderDimCfgWnd::Show(m_frame->m_hWnd, m_view, nullptr, nullptr, 40, m_hub, multiRecord);
    td::PumpUntilIdle();
    ASSERT_NE(multi, nullptr);
    std::vector<int> multiCodes;
    multi->SetNotifyHandler([&](int code) { multiCodes.push_back(code); });
    struct Case {
        const char* what;
        CXComboBox* list;
        int entry;
        std::wstring shown;
        // A function, not a value, because the record is read again after each of the two picks.
        std::function<int()> stored;
        int storedValue;
        std::vector<int>* codes;
        int code;
    } cases[] = {
        {"arrow head shape", arrow->GetHeadShapeList(), 2, L"十字", [&] { return m_record->m_headShapeType; }, 2,
         &m_codes, 3},
        {"multi-leader alignment", multi->GetAlignList(), 1, L"中间",
         [&] { return multiRecord->m_textAlignType; }, 1, &multiCodes, 2},
        {"multi-leader angle", multi->GetAngleList(), 1, L"45", [&] { return multiRecord->m_fixedAngleType; }, 2,
         &multiCodes, 3},
        {"multi-leader head shape", multi->GetHeadShapeList(), 1, L"点",
         [&] { return multiRecord->m_headShapeType; }, 1, &multiCodes, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NE(c.list, nullptr);
        // Only the index is filled in. The same row is used for both picks, so the second one
        // differs from the first only in that its entry is already shown.
        XPtr<CXCBListItem> row(new CXCBListItem());
        row->Index = c.entry;
        c.codes->clear();
        // Goes through the list's own pick handling, so both the list's text and the window's
        // response to it are covered. Exactly one code must come out, even though a pick changes
        // the text and selects an entry.
        c.list->OnListItemPicked(row.p);
        td::PumpUntilIdle();
        EXPECT_EQ(c.list->GetText(), c.shown);
        EXPECT_EQ(c.stored(), c.storedValue);
        EXPECT_EQ(*c.codes, std::vector<int>{c.code});
        c.codes->clear();
        c.list->OnListItemPicked(row.p);
        td::PumpUntilIdle();
        EXPECT_TRUE(c.codes->empty()) << "the same entry again";
        EXPECT_EQ(c.stored(), c.storedValue);
    }
}

// Esc pressed in a text edit of each leader tool's window ends the tool, and the tool's end closes the
// window.
TEST_F(LeaderCfgWndTest, EscInATextEditEndsTheToolWhichClosesItsWindow) {
    InstallToolCfgWindowHost();
    // The edit and the window are looked up through functions, because neither exists until the
    // tool of that case has been started.
    struct Case {
        int toolId;
        std::function<CXEdit*()> edit;
        std::function<CXWindow*()> current;
    } cases[] = {
        {123, [] { return CDrawLeaderDimCfgWnd::Current()->GetTopEdit(); },
         [] { return static_cast<CXWindow*>(CDrawLeaderDimCfgWnd::Current()); }},
        {124, [] { return CDrawMLeaderDimCfgWnd::Current()->GetBottomEdit(); },
         [] { return static_cast<CXWindow*>(CDrawMLeaderDimCfgWnd::Current()); }},
        {125, [] { return CDrawLTLeaderDimCfgWnd::Current()->GetNoteEdit(); },
         [] { return static_cast<CXWindow*>(CDrawLTLeaderDimCfgWnd::Current()); }},
    };
    auto* editor = dynamic_cast<CCadEditor*>(m_view->GetEditor().get());
    ASSERT_NE(editor, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.toolId);
        m_view->ToolCommand(c.toolId);
        td::PumpUntilIdle();
        ASSERT_NE(dynamic_cast<CCstmLeaderDraggerBase*>(editor->GetActiveDragger()), nullptr);
        ASSERT_NE(c.current(), nullptr);
        CXEdit* edit = c.edit();
        ASSERT_TRUE(edit && edit->GetChildHwnd());
        // This test needs the real keyboard focus, since the simulated key goes to the focused
        // window. From the edit, Esc reaches the view, which ends the tool, and the tool then
        // closes its window.
        SetFocus(edit->GetChildHwnd());
        td::PumpUntilIdle();
        td::Key(VK_ESCAPE);
        td::PumpUntilIdle();
        // The cases share one editor, so each tool must be gone before the next iteration starts
        // another.
        EXPECT_EQ(dynamic_cast<CCstmLeaderDraggerBase*>(editor->GetActiveDragger()), nullptr) << "the tool ended";
        EXPECT_EQ(c.current(), nullptr) << "its window closed";
    }
    SetCadViewWindowHost(nullptr);
}

TEST_F(LeaderCfgWndTest, MultiLeaderFixedAngleAlignmentAndShape) {
    auto record = std::make_shared<CDEMLeaderDimensionData>();
    CDrawMLeaderDimCfgWnd* wnd =
        CDrawMLeaderDimCfgWnd::Show(m_frame->m_hWnd, m_view, nullptr, nullptr, 40, m_hub, record);
    td::PumpUntilIdle();
    ASSERT_NE(wnd, nullptr);
    std::vector<int> codes;
    wnd->SetNotifyHandler([&](int code) { codes.push_back(code); });
    // Off: unchecked, the list greyed and showing 90; checking takes 90.
    EXPECT_EQ(wnd->GetFixedAngleCheck()->CheckValue, kUnchecked);
    EXPECT_FALSE(wnd->GetFixedAnglePanel()->IsEnabled());
    EXPECT_EQ(wnd->GetAngleList()->GetText(), L"90");
    // Flips the value before the event, as a real click on the box would.
    auto toggle = [&] {
        CXCheckBox* box = wnd->GetFixedAngleCheck();
        box->CheckValue = box->CheckValue == kChecked ? kUnchecked : kChecked;
        wnd->OnControlEvent(400, box, 0);
    };
    auto pick = [&](CXComboBox* list, const wchar_t* text) {
        list->SetText(text);
        wnd->OnControlEvent(kComboTextChanged, list, 0);
    };
    // Checking the box stores whatever the greyed list shows: 90, which is 4.
    toggle();
    EXPECT_EQ(record->m_fixedAngleType, 4);
    EXPECT_EQ(codes, std::vector<int>{3});
    EXPECT_TRUE(wnd->GetFixedAnglePanel()->IsEnabled());
    // Two picks in a row, 45 and then 60, leave the last one stored, which is 3.
    pick(wnd->GetAngleList(), L"45");
    pick(wnd->GetAngleList(), L"60");
    EXPECT_EQ(record->m_fixedAngleType, 3);
    // Switching off stores 0, but the list still shows 60. The list therefore serves as the memory
    // for the angle, and switching on again brings back 3.
    toggle();
    EXPECT_EQ(record->m_fixedAngleType, 0);
    EXPECT_EQ(wnd->GetAngleList()->GetText(), L"60") << "the angle stays shown";
    toggle();
    EXPECT_EQ(record->m_fixedAngleType, 3);
    codes.clear();
    pick(wnd->GetAlignList(), L"中间");
    EXPECT_EQ(record->m_textAlignType, 1);
    EXPECT_EQ(codes, std::vector<int>{2});
    pick(wnd->GetHeadShapeList(), L"点");
    EXPECT_EQ(record->m_headShapeType, 1);
    // The codes were not cleared between the two picks, so both appear in order: alignment is 2
    // and head shape is 4 in this window.
    EXPECT_EQ(codes, (std::vector<int>{2, 4}));
    // A stored angle out of range shows and keeps 90, checked.
    auto odd = std::make_shared<CDEMLeaderDimensionData>();
    // Both values lie outside their lists. The window writes the replacement back into the record:
    // 9 becomes 4, and alignment 5 becomes 0, shown as the first entry.
    odd->m_fixedAngleType = 9;
    odd->m_textAlignType = 5;
    CDrawMLeaderDimCfgWnd* other =
        CDrawMLeaderDimCfgWnd::Show(m_frame->m_hWnd, m_view, nullptr, nullptr, 40, m_hub, odd);
    td::PumpUntilIdle();
    EXPECT_EQ(odd->m_fixedAngleType, 4);
    EXPECT_EQ(other->GetFixedAngleCheck()->CheckValue, kChecked);
    EXPECT_EQ(odd->m_textAlignType, 0);
    EXPECT_EQ(other->GetAlignList()->GetText(), L"始端");
}

// A construction note typed in one run of its tool is what the next run of the tool offers, in the same
// process, and what the running tool draws with.
TEST_F(LeaderCfgWndTest, ALaterRunOfTheConstructionNoteShowsTheLastText) {
    InstallToolCfgWindowHost();
    auto* editor = dynamic_cast<CCadEditor*>(m_view->GetEditor().get());
    ASSERT_NE(editor, nullptr);
    m_view->ToolCommand(125);
    td::PumpUntilIdle();
    auto* tool = dynamic_cast<CDrawCstmLTLeaderDimDragger*>(editor->GetActiveDragger());
    ASSERT_NE(tool, nullptr);
    CDrawLTLeaderDimCfgWnd* wnd = CDrawLTLeaderDimCfgWnd::Current();
    ASSERT_NE(wnd, nullptr);
    // The line break is stored as \r\n, the form an edit control uses, and must reach the tool and
    // the next run unchanged.
    wnd->GetNoteEdit()->SetText(L"防水层\r\n二道");
    wnd->OnControlEvent(kEditEventChange, wnd->GetNoteEdit(), 0);
    td::PumpUntilIdle();
    EXPECT_EQ(tool->GetCurrent().m_text, L"防水层\r\n二道");
    editor->CancelTool();
    td::PumpUntilIdle();
    EXPECT_EQ(CDrawLTLeaderDimCfgWnd::Current(), nullptr);

    // A second run opens a new window, so the pointer from the first run is no longer valid and is
    // fetched again below.
    m_view->ToolCommand(125);
    td::PumpUntilIdle();
    wnd = CDrawLTLeaderDimCfgWnd::Current();
    ASSERT_NE(wnd, nullptr);
    EXPECT_EQ(wnd->GetNoteEdit()->GetText(), L"防水层\r\n二道");
    editor->CancelTool();
    td::PumpUntilIdle();
    SetCadViewWindowHost(nullptr);
}

TEST_F(LeaderCfgWndTest, ConstructionNoteLinesAlignmentAndCirclePoint) {
    auto record = std::make_shared<CDELTLeaderDimensionData>();
    CDrawLTLeaderDimCfgWnd* wnd =
        CDrawLTLeaderDimCfgWnd::Show(m_frame->m_hWnd, m_view, nullptr, nullptr, 40, m_hub, record);
    td::PumpUntilIdle();
    ASSERT_NE(wnd, nullptr);
    std::vector<int> codes;
    wnd->SetNotifyHandler([&](int code) { codes.push_back(code); });
    CXEdit* note = wnd->GetNoteEdit();
    ASSERT_NE(note, nullptr);
    ASSERT_TRUE(note->GetChildHwnd());
    // A new record already carries a sample text of two lines, which the superscript step below
    // relies on.
    EXPECT_EQ(note->GetText(), L"第一行\r\n第二行");
    EXPECT_EQ(wnd->GetLineStartCheck()->CheckValue, kChecked);
    EXPECT_EQ(wnd->GetCirclePointCheck()->CheckValue, kUnchecked);
    EXPECT_EQ(wnd->GetTargetEdit(), note);

    // Both lines superscripted: one code on one line.
    SendMessageW(note->GetChildHwnd(), EM_SETSEL, 0, -1);
    wnd->OnControlEvent(kButtonClick, FindElement(wnd->m_hWnd, L"btnSquare"), 0);
    td::PumpUntilIdle();
    // The break between 第一行 and 第二行 is dropped, so the stacking code holds both lines as one run
    // of characters.
    EXPECT_EQ(record->m_text, L"{\\A1;\\H0.5x;\\S第一行第二行^;}");
    ASSERT_FALSE(codes.empty());
    EXPECT_EQ(codes.back(), 0);

    // Enter starts a new line.
    note->SetText(L"a");
    td::PumpUntilIdle();
    SendMessageW(note->GetChildHwnd(), EM_SETSEL, 1, 1);
    codes.clear();
    // The character goes directly to the native edit, which inserts \r\n at the caret. Although
    // two characters are added, the change is reported once.
    SendMessageW(note->GetChildHwnd(), WM_CHAR, VK_RETURN, 0);
    td::PumpUntilIdle();
    EXPECT_EQ(record->m_text, L"a\r\n");
    EXPECT_EQ(codes, std::vector<int>{0}) << "the new line reported as the note's text";
    // The "b" must land behind the new break, which shows that the caret moved to the second line.
    SendMessageW(note->GetChildHwnd(), WM_CHAR, 'b', 0);
    td::PumpUntilIdle();
    EXPECT_EQ(record->m_text, L"a\r\nb");

    codes.clear();
    CXCheckBox* circle = wnd->GetCirclePointCheck();
    circle->CheckValue = kChecked;
    wnd->OnControlEvent(400, circle, 0);
    EXPECT_EQ(record->m_hasCirclePoint, 1);
    circle->CheckValue = kUnchecked;
    wnd->OnControlEvent(400, circle, 0);
    EXPECT_EQ(record->m_hasCirclePoint, 0);
    // Switching the point on and off is reported separately, with code 2 each time; in this window
    // 2 is the circle point and 1 the alignment.
    EXPECT_EQ(codes, (std::vector<int>{2, 2}));
    codes.clear();
    CXCheckBox* middle = wnd->GetLineEndMidCheck();
    // The two alignment boxes exclude each other: checking the middle one clears the line start
    // box, which was checked at the beginning.
    middle->CheckValue = kChecked;
    wnd->OnControlEvent(400, middle, 0);
    EXPECT_EQ(record->m_textAlignType, 1);
    EXPECT_EQ(wnd->GetLineStartCheck()->CheckValue, kUnchecked);
    EXPECT_EQ(codes, std::vector<int>{1});
}

TEST_F(LeaderCfgWndTest, LooksAsDesignedAt100And150Percent) {
    for (int percent : {100, 150}) {
        // The scale is set before the windows are created, so they are laid out for it from the
        // start.
        SetScale(percent);
        // The three windows are opened while the array is being filled, and one pump afterwards
        // lets them all finish before the first picture is taken.
        const std::pair<std::string, CXWindow*> shots[] = {
            {"drawleaderdimcfg", Open(std::make_shared<CDELeaderDimensionData>())},
            {"drawmleaderdimcfg",
             CDrawMLeaderDimCfgWnd::Show(m_frame->m_hWnd, m_view, nullptr, nullptr, 40, m_hub,
                                         std::make_shared<CDEMLeaderDimensionData>())},
            {"drawltleaderdimcfg",
             CDrawLTLeaderDimCfgWnd::Show(m_frame->m_hWnd, m_view, nullptr, nullptr, 40, m_hub,
                                          std::make_shared<CDELTLeaderDimensionData>())},
        };
        td::PumpUntilIdle();
        for (const auto& [base, wnd] : shots) {
            ASSERT_NE(wnd, nullptr);
            // The scale is part of the picture's name, for example drawleaderdimcfg-150.png, so
            // each scale is compared with its own reference.
            const std::string name = base + "-" + std::to_string(percent);
            np::ui::testing::ExpectWindowGoldenPicture(
                wnd->m_hWnd,
                std::filesystem::path(NP_SOURCE_DIR) / "viewer" / "tests" / "golden" / (name + ".png"), name);
        }
        // Closed at the end of each round, so the next scale starts with new windows.
        CDrawLeaderDimCfgWnd::Close();
        CDrawMLeaderDimCfgWnd::Close();
        CDrawLTLeaderDimCfgWnd::Close();
    }
    // The scale outlives the loop, so it is put back to 100 for whatever runs next.
    SetScale(100);
}
