// The measure, region and circle settings windows and the measure result box over a real drawing's
// view on the headless display: clicks and keys as a person gives them, the settings they store, the
// notifications the other subscribers get, the category row and the manager exchange, the window
// sizes per section, and the result box with the clipboard and the viewer configuration file.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "app/PVConfigMgr.h"
#include "app/windows/OperateHintBox.h"
#include "kit/db/DbBlockReference.h"
#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbDatabaseReactor.h"
#include "kit/db/DbDimStyleTableRecord.h"
#include "kit/db/DbDimension.h"
#include "kit/runtime/OdError.h"
#include "kithost/CadLayerCacheMge.h"
#include "measure/MeasureClasses.h"
#include "measure/MeasurePathDragger.h"
#include "platform/core/GlobalMemory.h"
#include "platform/win/WinUser.h"
#include "ui/controls/XButton.h"
#include "ui/controls/tests/ControlPictures.h"
#include "ui/controls/XCheckBox.h"
#include "ui/controls/XEdit.h"
#include "ui/controls/XStatic.h"
#include "view/CadEditor.h"
#include "view/CadView.h"
#include "view/MeasureNormalParamMge.h"
#include "view/ViewHostWindows.h"
#include "view/tools/ViewToolClasses.h"
#include "edit/EditClasses.h"
#include "viewer/panels/measure/MeasureCircleCfgWnd.h"
#include "viewer/panels/measure/MeasureLayerRow.h"
#include "viewer/panels/measure/MeasureNormalCfgWnd.h"
#include "viewer/panels/measure/MeasureRegionCfgWnd.h"
#include "viewer/panels/measure/MeasureResultWnd.h"
#include "viewer/tests/ViewerTestSupport.h"

using namespace np::viewer::testing;

namespace {

CPVConfigMgr& Cfg() {
    return *CPVConfigMgr::GetInstance();
}

// Reads the whole file from disk again at each call. Comparing two results shows that a click
// wrote nothing, which the settings in memory could not prove.
std::string IniText() {
    std::ifstream in(std::filesystem::path(CPVConfigMgr::GetFilePath()));
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A missing frame or one of another class gives a marker text, so the comparison in the test fails
// with a readable message instead of crashing on a null pointer.
std::wstring LabelText(CXFrame* frame) {
    auto* label = dynamic_cast<CXStatic*>(frame);
    return label ? label->GetText() : L"<no label>";
}

// The value of one key as the file holds it, empty when absent.
std::string IniValue(const std::string& key) {
    const std::wstring v = CConfigMgrBase::ReadSectionString(CPVConfigMgr::GetFilePath(),
                                                             CConfigMgrBase::ProductSection(),
                                                             std::wstring(key.begin(), key.end()));
    // Narrows character by character, which is right for the digits compared here but not for text
    // outside ASCII.
    return std::string(v.begin(), v.end());
}

// Clicks at a screen position instead of on a named control, for points in the drawing. The clock
// moves on first so that two calls in a row do not count as a double click.
void ClickAt(int x, int y) {
    td::AdvanceClock(1000);
    td::Click(x, y);
    td::PumpUntilIdle();
}

class MeasureWndTest : public ViewerTest {
protected:
    // Class registration comes before the base set-up, and the settings are fixed and saved before
    // the main window and the drawing are opened. Each test thus starts from the same choices:
    // aligned length, two-line angle, total dimension on, mode 0 for area and perimeter, unit
    // setting 0 and fill on.
    void SetUp() override {
        RegisterDraggerBaseClasses();
        RegisterViewToolClasses();
        RegisterEditClasses();
        RegisterMeasureClasses();
        InstallCadEditorFactory();
        ViewerTest::SetUp();
        Cfg().m_settingData.isshowmeasureresultwnd = 1;
        Cfg().ismeasurelenaligned = 1;
        Cfg().ismeasureangulartl = 1;
        Cfg().ismpltotaldim = 1;
        Cfg().measureareamode = 0;
        Cfg().measureperimetermode = 0;
        Cfg().ismeasureregiondefaultunit = 0;
        Cfg().ismeasureregionfill = 1;
        Cfg().Save();
        m_frame = ShowMainWindow();
        m_doc = OpenAndWait(CopyOfSample("plan.dwg").wstring());
        ASSERT_NE(m_doc, nullptr);
        m_view = m_doc->GetView();
        m_hub = m_view->GetMeasureParamMge();
        ASSERT_NE(m_hub, nullptr);
        // Automatic size locks the size buttons and boxes, so it is turned off before the tests
        // that click them.
        m_hub->SetMeasureAutoSize(nullptr, false);
        // The fixture's address is the key of the subscription, and TearDown uses it to end it.
        // The callback writes into m_notices, so it must not outlive the fixture.
        m_hub->Subscribe(this, [this](int kind) { m_notices.push_back(kind); });
    }
    void TearDown() override {
        // Runners set by a test capture its local variables by reference. Those are gone by now,
        // so the runner is dropped before anything else can call it.
        SetMeasureLayerMgeRunner({});
        // SetUp can stop at a failed assertion before the hub is fetched, and TearDown still runs
        // then.
        if (m_hub) {
            m_hub->Unsubscribe(this);
        }
        CMeasureNormalCfgWnd::Close();
        CMeasureRegionCfgWnd::Close();
        CMeasureCircleCfgWnd::Close();
        ViewerTest::TearDown();
        // Unregisters in the reverse order of SetUp, after the base class has taken down the
        // viewer that uses these classes.
        UnregisterMeasureClasses();
        UnregisterEditClasses();
        UnregisterViewToolClasses();
        UnregisterDraggerBaseClasses();
    }
    // Goes through the view, as the program does, so the result is the window that is current
    // afterwards. It may be one that was open before, and it is null when none opened.
    CMeasureNormalCfgWnd* OpenNormal(int section) {
        m_view->ShowMeasureNormalCfg(section);
        td::PumpUntilIdle();
        return CMeasureNormalCfgWnd::Current();
    }
    // A missing control fails the test, but the assertion leaves just this helper; the calling
    // test goes on with its next line.
    void Click(CMeasureCfgWndBase* wnd, const wchar_t* name) {
        CXFrame* frame = wnd->Control(name);
        ASSERT_NE(frame, nullptr) << "no " << std::string(name, name + std::wcslen(name));
        // Clicks a person gives are apart in time: no two of them make a double click.
        td::AdvanceClock(1000);
        ClickFrame(wnd->m_hWnd, frame);
        td::PumpUntilIdle();
    }
    // The edit is hidden until its box is pressed. Null therefore means that the press did not
    // open it, which the test of the locked controls uses as its proof.
    CXEdit* OpenEdit(CMeasureNormalCfgWnd* wnd, const wchar_t* box, const wchar_t* edit) {
        Click(wnd, box);
        auto* e = dynamic_cast<CXEdit*>(wnd->Control(edit));
        return e && e->IsVisible() ? e : nullptr;
    }
    // Types into the open edit as a person does and ends with Enter.
    void TypeAndEnter(CXEdit* edit, const std::wstring& text) {
        ::SetFocus(edit->GetChildHwnd());
        // Empties the edit first, so that the typed text replaces the size shown there. For an
        // empty text this leaves an empty edit to be committed by Enter.
        edit->SetText(L"");
        td::TypeText(text);
        td::Key(VK_RETURN);
        td::PumpUntilIdle();
    }
    // Kind 1 is the area window and kind 0 the perimeter window. An open region window is kept,
    // whatever kind is asked for, so a test must close it before it can get the other.
    CMeasureRegionCfgWnd* OpenRegion(int kind) {
        m_view->ShowMeasureRegionCfg(kind);
        td::PumpUntilIdle();
        return CMeasureRegionCfgWnd::Current();
    }
    std::shared_ptr<CCadLayerCacheMge> Layers() { return m_view->GetLayerCacheMge(); }
    RECT WindowRect(HWND h) {
        RECT r{};
        GetWindowRect(h, &r);
        return r;
    }

    CPVMainFrame* m_frame = nullptr;
    CCadDoc* m_doc = nullptr;
    CCadView* m_view = nullptr;
    std::shared_ptr<CMeasureNormalParamMge> m_hub;
    // The kinds of the notifications in the order they came. Tests clear the list right before the
    // step they check, because their own preparations through the hub may notify as well.
    std::vector<int> m_notices;
};

}  // namespace

// ---- the rules of the size fields and the precision sample ----

TEST(MeasureSizeRules, SizeButtonsStepByTheUnitWithHalvesAwayFromZeroAndAFloorOfOne) {
    // The result is rounded to two decimals and kept at 1.0 or more. 5.00 + 0.333 = 5.333 gives
    // 5.33, and 1.40 - 1.0 = 0.40 is raised to 1.00. 2.0 + 0.125 = 2.125 gives 2.13, where
    // rounding halves to even would give 2.12; 0.125 is exact in binary, so this really is a half.
    struct Case {
        double size, unit;
        bool plus;
        float expected;
    } cases[] = {
        {1.40, 1.0, false, 1.00f},  {1.00, 1.0, false, 1.00f},    {5.00, 0.333, true, 5.33f},
        {2.0, 0.125, true, 2.13f},  {3.0, 0.875, false, 2.13f},   {1.5, 0.5, false, 1.00f},
        {9999999.0, 2.0, true, 10000001.0f}, {1.2, 0.1, false, 1.10f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.size << (c.plus ? " + " : " - ") << c.unit);
        EXPECT_FLOAT_EQ(MeasureSizeAfterStep(c.size, c.unit, c.plus), c.expected);
    }
}

TEST(MeasureSizeRules, TypedSizesTakeTheirLeadingNumberWithinTheBounds) {
    // The number is read from the start of the text up to the first character that does not fit:
    // 1.2.3 gives 1.2 and 7x gives 7. Text without a leading number counts as too small and gives
    // 0.01. The corrected text is filled when the value had to be moved to a bound; 0.01 itself
    // lies on the bound and needs no correction.
    struct Case {
        std::wstring typed;
        float value;
        std::wstring corrected;
    } cases[] = {
        {L"", 0.01f, L"0.01"},         {L"0", 0.01f, L"0.01"},        {L"0.001", 0.01f, L"0.01"},
        {L"12.5", 12.5f, L""},         {L"1.2.3", 1.2f, L""},         {L"20000000", 10000000.0f, L"10000000.0"},
        {L"abc", 0.01f, L"0.01"},      {L".5", 0.5f, L""},            {L"0.01", 0.01f, L""},
        {L"7x", 7.0f, L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.typed.begin(), c.typed.end()));
        // Starts with a wrong text to prove that the function empties the output when there is
        // nothing to correct, instead of leaving it as it was.
        std::wstring corrected = L"stale";
        EXPECT_FLOAT_EQ(ParseMeasureSizeText(c.typed, corrected), c.value);
        EXPECT_EQ(corrected, c.corrected);
    }
}

// Without decimals there is no decimal point either: 0 gives "0", not "0.".
TEST(MeasureSizeRules, ThePrecisionSampleIsZeroWithThatManyDecimals) {
    EXPECT_EQ(MeasurePrecisionSample(0), L"0");
    EXPECT_EQ(MeasurePrecisionSample(1), L"0.0");
    EXPECT_EQ(MeasurePrecisionSample(4), L"0.0000");
    EXPECT_EQ(MeasurePrecisionSample(6), L"0.000000");
}

// ---- the measure settings window ----

TEST_F(MeasureWndTest, TheWindowStandsBesideTheViewAndPrecisionStopsAtItsEnds) {
    // Section 1 is the length section, the one with the aligned and rotated check boxes.
    CMeasureNormalCfgWnd* wnd = OpenNormal(1);
    ASSERT_NE(wnd, nullptr);
    EXPECT_STREQ(wnd->GetWndClassName(), L"QZQJ_MeasureNormalCfgWnd_Cls");
    const RECT own = WindowRect(wnd->m_hWnd), host = WindowRect(m_frame->m_hWnd), view = WindowRect(m_view->GetHwnd());
    EXPECT_EQ(own.left - host.left, 8);
    EXPECT_EQ(own.top, view.top + 4) << "4 px below the view's top";
    EXPECT_FALSE(wnd->Control(L"dpMPrecision")->IsEnabled()) << "the precision box only shows";

    // 6 is the upper end. The value is set through the hub, and the label must follow although no
    // button of the window was pressed.
    m_hub->SetPrecision(nullptr, 6);
    td::PumpUntilIdle();
    EXPECT_EQ(LabelText(wnd->Control(L"stMPrecision")), L"0.000000");
    // Setting the precision above is a change of its own, so the notices are cleared and the file
    // is read after it. What shows up later comes from the button alone.
    m_notices.clear();
    const std::string before = IniText();
    Click(wnd, L"btnAddMPrecision");
    EXPECT_EQ(m_hub->GetPrecision(), 6);
    EXPECT_TRUE(m_notices.empty());
    EXPECT_EQ(IniText(), before) << "nothing stored";

    // The same check at the lower end: from 0 the minus button must neither store nor announce
    // anything.
    m_hub->SetPrecision(nullptr, 0);
    td::PumpUntilIdle();
    EXPECT_EQ(LabelText(wnd->Control(L"stMPrecision")), L"0");
    m_notices.clear();
    const std::string atZero = IniText();
    Click(wnd, L"btnDecMPrecision");
    EXPECT_EQ(m_hub->GetPrecision(), 0);
    EXPECT_TRUE(m_notices.empty());
    EXPECT_EQ(IniText(), atZero);

    // Away from the ends each press counts: 0 to 1 to 2 gives two notices, the label 0.00 and a
    // stored 2.
    Click(wnd, L"btnAddMPrecision");
    Click(wnd, L"btnAddMPrecision");
    EXPECT_EQ(m_hub->GetPrecision(), 2);
    EXPECT_EQ(LabelText(wnd->Control(L"stMPrecision")), L"0.00");
    EXPECT_EQ(m_notices, (std::vector<int>{kMNPPrecision, kMNPPrecision}));
    EXPECT_EQ(IniValue("measureprecision"), "2");
}

TEST_F(MeasureWndTest, SizeButtonsStoreTheStepShownAndTypedSizesAreCorrected) {
    CMeasureNormalCfgWnd* wnd = OpenNormal(0);
    ASSERT_NE(wnd, nullptr);
    const double u = m_hub->GetViewUnit();
    // The view's unit is the step of the buttons. With a step of 0 the plus button would change
    // nothing and the checks below would prove nothing.
    ASSERT_GT(u, 0.0);
    m_hub->SetMeasureTextSize(nullptr, 5.0f);
    td::PumpUntilIdle();
    Click(wnd, L"btnAddMTextSize");
    // The unit depends on the drawing's view, so the expected size is computed by the same rule
    // that the table in MeasureSizeRules checks with fixed numbers.
    const float plus = MeasureSizeAfterStep(5.0, u, true);
    EXPECT_FLOAT_EQ(m_hub->GetMeasureTextSize(), plus);
    wchar_t shown[64];
    std::swprintf(shown, 64, L"%.2f", plus);
    EXPECT_EQ(LabelText(wnd->Control(L"stMTextSize")), shown);
    // Already at the floor: 1.0 minus a positive unit would be less than 1.0 and is raised to it
    // again.
    m_hub->SetMeasureArrowSize(1.0f);
    td::PumpUntilIdle();
    Click(wnd, L"btnDecMArrowheadSize");
    EXPECT_FLOAT_EQ(m_hub->GetMeasureArrowSize(), 1.0f) << "never below 1.0";
    EXPECT_EQ(LabelText(wnd->Control(L"stMArrowheadSize")), L"1.00");

    // Typed sizes may go down to 0.01, although the buttons stop at 1.0. The label has two
    // decimals, so the upper bound reads 10000000.00 here, while the parser's corrected text is
    // 10000000.0. In 3a.b5 the edit drops the letters and leaves 3.5; the parser alone would have
    // stopped at 3.
    struct Case {
        std::wstring typed;
        float stored;
        std::wstring label;
    } cases[] = {
        {L"", 0.01f, L"0.01"},        {L"0", 0.01f, L"0.01"},   {L"0.001", 0.01f, L"0.01"},
        {L"12.5", 12.5f, L"12.50"},   {L"20000000", 10000000.0f, L"10000000.00"},
        {L"3a.b5", 3.5f, L"3.50"},  // letters are refused as they are typed
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.typed.begin(), c.typed.end()));
        // Opened anew in each round, because Enter hides the edit and brings the label back.
        CXEdit* edit = OpenEdit(wnd, L"dpMTextSize", L"edMTextSize");
        ASSERT_NE(edit, nullptr) << "a press on the box opens the edit";
        EXPECT_FALSE(wnd->Control(L"stMTextSize")->IsVisible());
        TypeAndEnter(edit, c.typed);
        EXPECT_FLOAT_EQ(m_hub->GetMeasureTextSize(), c.stored);
        EXPECT_EQ(LabelText(wnd->Control(L"stMTextSize")), c.label);
        EXPECT_FALSE(edit->IsVisible()) << "the stored size comes back as the label";
    }
    // Pasted text arrives with Ctrl held and passes the filter; its leading number counts.
    CXEdit* edit = OpenEdit(wnd, L"dpMArrowheadSize", L"edMArrowheadSize");
    ASSERT_NE(edit, nullptr);
    // SetText goes around the filter for typed characters, so the second point stays in the text.
    // The commit is called directly and has to cope with it.
    edit->SetText(L"1.2.3");
    wnd->CommitArrowheadSize();
    td::PumpUntilIdle();
    EXPECT_FLOAT_EQ(m_hub->GetMeasureArrowSize(), 1.2f);
}

TEST_F(MeasureWndTest, EscapeInASizeEditReachesTheRunningToolAndStoresNothing) {
    // Starting tool 102 opens the settings window by itself, at section 1. The test takes that
    // window instead of opening one, since the tool must be the one that closes it.
    m_view->StartMeasureTool(102);
    td::PumpUntilIdle();
    auto* editor = dynamic_cast<CCadEditor*>(m_view->GetEditor().get());
    ASSERT_EQ(editor->GetActiveToolId(), 102);
    CMeasureNormalCfgWnd* wnd = CMeasureNormalCfgWnd::Current();
    ASSERT_NE(wnd, nullptr);
    EXPECT_EQ(wnd->GetSection(), 1);
    const float before = m_hub->GetMeasureTextSize();
    const std::string storedBefore = IniValue("measuretextsize");
    CXEdit* edit = OpenEdit(wnd, L"dpMTextSize", L"edMTextSize");
    ASSERT_NE(edit, nullptr);
    ::SetFocus(edit->GetChildHwnd());
    // 55 is a valid size. Had Escape committed the edit like Enter, it would show up in the hub
    // and in the file.
    td::TypeText(L"55");
    td::Key(VK_ESCAPE);
    td::PumpUntilIdle();
    // From here on the test asks the editor, the hub, the file and Current(). wnd and edit belong
    // to a window that has been closed and must not be used again.
    EXPECT_NE(editor->GetActiveToolId(), 102) << "the view got Escape and ended the tool";
    EXPECT_EQ(CMeasureNormalCfgWnd::Current(), nullptr) << "the ended tool closed its window";
    EXPECT_NE(m_hub->GetMeasureTextSize(), 55.0f) << "the typed text is not stored";
    EXPECT_NE(IniValue("measuretextsize"), "55");
    (void)before;
    (void)storedBefore;
}

TEST_F(MeasureWndTest, AutomaticSizeFollowsTheZoomAndLocksTheSizeControls) {
    CMeasureNormalCfgWnd* wnd = OpenNormal(1);
    ASSERT_NE(wnd, nullptr);
    Click(wnd, L"btnMeasureAutoSize");
    ASSERT_TRUE(m_hub->IsMeasureAutoSize());
    EXPECT_TRUE(IsSwitchOn(wnd->Control(L"btnMeasureAutoSize")));
    // Automatic text size is 3.5 view units. The tolerance grows with the unit because the size is
    // a float: with a unit of 100 the size must be 350 within 0.01.
    EXPECT_NEAR(m_hub->GetMeasureTextSize(), 3.5 * m_hub->GetViewUnit(), 1e-4 * m_hub->GetViewUnit());
    // Both size rows are locked as a whole: the two buttons and the box between them, for text and
    // for arrowhead.
    for (const wchar_t* name : {L"btnAddMTextSize", L"dpMTextSize", L"btnDecMTextSize", L"btnAddMArrowheadSize",
                                L"dpMArrowheadSize", L"btnDecMArrowheadSize"}) {
        EXPECT_FALSE(wnd->Control(name)->IsEnabled()) << std::string(name, name + std::wcslen(name));
    }
    const float textBefore = m_hub->GetMeasureTextSize();
    Click(wnd, L"btnAddMTextSize");
    EXPECT_FLOAT_EQ(m_hub->GetMeasureTextSize(), textBefore) << "a disabled button does nothing";
    EXPECT_EQ(OpenEdit(wnd, L"dpMTextSize", L"edMTextSize"), nullptr) << "nor does the disabled box";

    // Taken before the zoom, to show that the labels change along with the stored size.
    const std::wstring label = LabelText(wnd->Control(L"stMTextSize"));
    const std::wstring arrow = LabelText(wnd->Control(L"stMArrowheadSize"));
    const RECT view = WindowRect(m_view->GetHwnd());
    // The wheel is turned with the pointer over the middle of the view, so that the drawing zooms
    // and not the settings window.
    td::MoveMouse((view.left + view.right) / 2, (view.top + view.bottom) / 2);
    for (int i = 0; i < 3; ++i) {
        td::Wheel(WHEEL_DELTA);
    }
    ASSERT_TRUE(td::PumpUntil(
        [&] {
            // The test clock does not run by itself. Moving it on at each poll lets work that
            // waits for a timer come due; without this the new size might not arrive before the
            // limit.
            td::AdvanceClock(50);
            return m_hub->GetMeasureTextSize() != textBefore;
        },
        5000));
    td::PumpUntilIdle();
    EXPECT_NE(LabelText(wnd->Control(L"stMTextSize")), label);
    EXPECT_NE(LabelText(wnd->Control(L"stMArrowheadSize")), arrow);

    // A second click turns the automatic size off, and the box must be usable again.
    Click(wnd, L"btnMeasureAutoSize");
    EXPECT_FALSE(m_hub->IsMeasureAutoSize());
    EXPECT_TRUE(wnd->Control(L"dpMTextSize")->IsEnabled());
}

TEST_F(MeasureWndTest, OptionPairsKeepOneChoiceAndWriteOnlyAChange) {
    struct Case {
        int section;
        const wchar_t* checked;
        const wchar_t* other;
        // Points at the live setting, so the value read after the click is the one the window has
        // stored.
        int* setting;
    } cases[] = {
        {1, L"ckMLAligned", L"ckMLRotated", &Cfg().ismeasurelenaligned},
        {2, L"ckMATwoLine", L"ckMAThreePoint", &Cfg().ismeasureangulartl},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.section);
        CMeasureNormalCfgWnd* wnd = OpenNormal(c.section);
        ASSERT_NE(wnd, nullptr);
        // SetUp has set both options to 1, which is the state with the first box of each pair
        // checked.
        ASSERT_TRUE(IsChecked(wnd->Control(c.checked)));
        const std::string before = IniText();
        m_notices.clear();
        // A plain check box would lose its mark here. In a pair the click on the chosen box must
        // leave the choice as it is.
        Click(wnd, c.checked);
        EXPECT_TRUE(IsChecked(wnd->Control(c.checked))) << "the checked box stays checked";
        EXPECT_FALSE(IsChecked(wnd->Control(c.other)));
        EXPECT_EQ(IniText(), before) << "and nothing is written";
        EXPECT_TRUE(m_notices.empty());
        Click(wnd, c.other);
        EXPECT_TRUE(IsChecked(wnd->Control(c.other)));
        EXPECT_FALSE(IsChecked(wnd->Control(c.checked)));
        EXPECT_EQ(*c.setting, 0);
    }
    EXPECT_EQ(IniValue("ismeasurelenaligned"), "0") << "written straight to the file";
    // The list was last cleared in the second round, so it covers the clicks on the angle pair:
    // the first one sends nothing and the second one sends this notice.
    EXPECT_EQ(m_notices, std::vector<int>{kMNPAngularTl}) << "only the angle setting is announced";

    CMeasureNormalCfgWnd* wnd = OpenNormal(3);
    ASSERT_TRUE(IsSwitchOn(wnd->Control(L"btnMPLTotalDim")));
    m_notices.clear();
    // Section 3 has a single switch instead of a pair, so one click turns it off. The value goes
    // to the file without a notice.
    Click(wnd, L"btnMPLTotalDim");
    EXPECT_FALSE(IsSwitchOn(wnd->Control(L"btnMPLTotalDim")));
    EXPECT_EQ(IniValue("ismpltotaldim"), "0");
    EXPECT_TRUE(m_notices.empty());
}

TEST_F(MeasureWndTest, TheSameSectionKeepsTheWindowAnotherMakesItAnewAtItsPlace) {
    CMeasureNormalCfgWnd* first = OpenNormal(1);
    ASSERT_NE(first, nullptr);
    const RECT placed = WindowRect(first->m_hWnd);
    // The offset of 100 and 50 tells a window that was kept from one opened anew at the default
    // place.
    MoveWindow(first->m_hWnd, placed.left + 100, placed.top + 50, placed.right - placed.left,
               placed.bottom - placed.top, TRUE);
    td::PumpUntilIdle();
    // Tool 102 belongs to section 1, which is already open, so the same object must still be
    // current.
    m_view->ShowMeasureCfgForTool(102);
    td::PumpUntilIdle();
    EXPECT_EQ(CMeasureNormalCfgWnd::Current(), first);
    EXPECT_EQ(WindowRect(first->m_hWnd).left, placed.left + 100) << "kept where the user put it";
    // The main window moves: the dragged window keeps its offset to it.
    const RECT host = WindowRect(m_frame->m_hWnd);
    MoveWindow(m_frame->m_hWnd, host.left + 20, host.top + 10, host.right - host.left, host.bottom - host.top, TRUE);
    td::PumpUntilIdle();
    // The drag and the host's move add up: 100 + 20 = 120 to the right, and 50 + 10 = 60 down in
    // the next line.
    EXPECT_EQ(WindowRect(first->m_hWnd).left, placed.left + 120);
    EXPECT_EQ(WindowRect(first->m_hWnd).top, placed.top + 60);
    // The main window goes back, so that the default place of the next window is the one saved in
    // placed.
    MoveWindow(m_frame->m_hWnd, host.left, host.top, host.right - host.left, host.bottom - host.top, TRUE);
    td::PumpUntilIdle();

    const int heightWithLength = placed.bottom - placed.top;
    // Tool 105 belongs to section 2. Another section replaces the window, so first must not be
    // used after this call.
    m_view->ShowMeasureCfgForTool(105);
    td::PumpUntilIdle();
    CMeasureNormalCfgWnd* second = CMeasureNormalCfgWnd::Current();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->GetSection(), 2);
    EXPECT_EQ(WindowRect(second->m_hWnd).left, placed.left) << "a new window at the default place";
    EXPECT_EQ(WindowRect(second->m_hWnd).top, placed.top);
    // Tool 103 has no section of its own. The window opens all the same, without the extra row and
    // with the height the skin gives it.
    m_view->ShowMeasureCfgForTool(103);
    td::PumpUntilIdle();
    CMeasureNormalCfgWnd* none = CMeasureNormalCfgWnd::Current();
    ASSERT_NE(none, nullptr);
    const RECT skin = none->GetInitialRect();
    EXPECT_EQ(WindowRect(none->m_hWnd).bottom - WindowRect(none->m_hWnd).top, skin.bottom - skin.top)
        << "without a section the skin's height";
    EXPECT_GT(heightWithLength, skin.bottom - skin.top);
    EXPECT_FALSE(none->Control(L"dpMoreItem")->IsVisible());

    // Alt+F4 does nothing; the close button closes from the queue and the tool goes on.
    PostMessageW(none->m_hWnd, WM_SYSCOMMAND, SC_CLOSE, 0);
    td::PumpUntilIdle();
    EXPECT_EQ(CMeasureNormalCfgWnd::Current(), none);
    EXPECT_TRUE(IsWindowVisible(none->m_hWnd));
    // Click also empties the message queue, so the posted close has been carried out when the next
    // line looks.
    Click(none, L"BtnClose");
    EXPECT_EQ(CMeasureNormalCfgWnd::Current(), nullptr);
}

TEST_F(MeasureWndTest, ChoosingACategoryMakesItCurrentAndGivesItsColourToTheOthers) {
    auto layers = Layers();
    ASSERT_NE(layers, nullptr);
    auto custom = layers->AddCustomMeasureLayer(L"墙体", OdCmColor::fromACI(3));
    ASSERT_NE(custom, nullptr);
    CMeasureNormalCfgWnd* wnd = OpenNormal(1);
    ASSERT_NE(wnd, nullptr);
    CMeasureLayerCbB* box = wnd->GetLayerBox();
    ASSERT_NE(box, nullptr);
    MeasureLayerEntries entries;
    layers->GetMeasureLayerInfos(entries);
    // The entry is searched by its id, since its place in the list depends on the categories the
    // drawing already has.
    int index = -1;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (entries[i]->id == custom->id) {
            index = int(i);
        }
    }
    ASSERT_GE(index, 1) << "the default category comes first";
    m_notices.clear();
    // Calls what a choice in the list ends in, without opening the list. The box works with the
    // position in the list, not with the id.
    box->OnItemSelected(index);
    td::PumpUntilIdle();
    EXPECT_EQ(layers->GetCurrentMeasureLayerId(), custom->id);
    // Choosing a category passes its colour on to line and text, in this order. Both settings then
    // hold 3, the index the category was made with.
    EXPECT_EQ(m_notices, (std::vector<int>{kMNPMeasureLineColor, kMNPMeasureTextColor}));
    EXPECT_EQ(Cfg().m_settingData.measurelineclrindex, 3);
    EXPECT_EQ(Cfg().m_settingData.measuretextclrindex, 3);
}

TEST_F(MeasureWndTest, AfterTheManagerTheBoxFollowsWhatChangedThere) {
    auto layers = Layers();
    auto kept = layers->AddCustomMeasureLayer(L"门窗", OdCmColor::fromACI(5));
    ASSERT_NE(kept, nullptr);
    CMeasureNormalCfgWnd* wnd = OpenNormal(1);
    ASSERT_NE(wnd, nullptr);
    // 7 differs from each colour the categories get in this test (5, 2 and 1), so a colour taken
    // over by mistake would be seen.
    Cfg().m_settingData.measurelineclrindex = 7;
    Cfg().m_settingData.measuretextclrindex = 7;

    // A recolour alone: the list is rebuilt, the colours stay.
    bool disabledMeanwhile = false;
    // Stands in for the category manager. It runs inside the click on the button, so it can see
    // the state of the window while the manager is open and may use the test's variables by
    // reference.
    SetMeasureLayerMgeRunner([&](HWND, ICadViewWndBase* view, std::shared_ptr<CVisualizeDevice>) {
        disabledMeanwhile = !IsWindowEnabled(wnd->m_hWnd);
        view->GetLayerCacheMge()->SetLayerColor(kept->id, OdCmColor::fromACI(2));
    });
    m_notices.clear();
    Click(wnd, L"btnMeasureLayerMge");
    EXPECT_TRUE(disabledMeanwhile) << "the window is disabled while the manager runs";
    EXPECT_TRUE(IsWindowEnabled(wnd->m_hWnd));
    EXPECT_TRUE(m_notices.empty()) << "a changed list alone leaves the colours";
    EXPECT_EQ(Cfg().m_settingData.measurelineclrindex, 7);

    // The current category changed there: the box shows it and its colour is taken.
    SetMeasureLayerMgeRunner([&](HWND, ICadViewWndBase* view, std::shared_ptr<CVisualizeDevice>) {
        // The new category is made and then set as current, as a user could do in the manager. The
        // box must notice this after the runner returns, by itself.
        auto made = view->GetLayerCacheMge()->AddCustomMeasureLayer(L"楼梯", OdCmColor::fromACI(1));
        ASSERT_NE(made, nullptr);
        view->GetLayerCacheMge()->SetCurrentMeasureLayer(made->id);
    });
    Click(wnd, L"btnMeasureLayerMge");
    EXPECT_EQ(wnd->GetLayerBox()->FaceText(), L"楼梯");
    EXPECT_EQ(m_notices, (std::vector<int>{kMNPMeasureLineColor, kMNPMeasureTextColor}));
    EXPECT_EQ(Cfg().m_settingData.measurelineclrindex, 1);
    EXPECT_EQ(Cfg().m_settingData.measuretextclrindex, 1);

    // Without a manager in the build the button changes nothing.
    SetMeasureLayerMgeRunner({});
    // With an empty runner the window must end up enabled as well, so the path without a manager
    // may not leave it locked.
    m_notices.clear();
    Click(wnd, L"btnMeasureLayerMge");
    EXPECT_TRUE(m_notices.empty());
    EXPECT_TRUE(IsWindowEnabled(wnd->m_hWnd));
}

namespace {

// Makes a change to the drawing fail halfway: it throws when the first dimension is opened for
// modification. Later ones pass, so the error is raised once.
class CRefuseDimensions : public OdDbDatabaseReactor {
public:
    void objectOpenedForModify(const OdDbDatabase*, const OdDbObject* object) override {
        // The cast is tested first, so objects of other kinds are not counted.
        if (OdDbDimension::cast(object) && ++m_seen == 1) {
            throw OdError(eNotApplicable);
        }
    }
    int m_seen = 0;
};

}  // namespace

TEST_F(MeasureWndTest, RestylingAllDimensionsReportsSuccessOnlyWhenTheKitSucceeded) {
    // Two measured lengths give the drawing dimensions of its own.
    m_view->StartMeasureTool(102);
    td::PumpUntilIdle();
    auto* editor = dynamic_cast<CCadEditor*>(m_view->GetEditor().get());
    ASSERT_EQ(editor->GetActiveToolId(), 102);
    const RECT view = WindowRect(m_view->GetHwnd());
    const int cx = (view.left + view.right) / 2, cy = (view.top + view.bottom) / 2;
    // One row gives three clicks that make one length measurement. They are placed around the
    // middle of the view, the last one a little below the first.
    for (int row : {0}) {
        ClickAt(cx - 120, cy + row);
        ClickAt(cx + 80, cy + row + 30);
        ClickAt(cx, cy + row + 20);
    }
    CMeasureNormalCfgWnd* wnd = CMeasureNormalCfgWnd::Current();
    ASSERT_NE(wnd, nullptr);
    // Picks a precision other than the current one, 5 or else 4. Otherwise the restyling would
    // have nothing to change and success could not be told from failure.
    m_hub->SetPrecision(nullptr, m_hub->GetPrecision() == 5 ? 4 : 5);
    OdDbDatabasePtr db = m_view->GetDatabase();
    // Opens the dimensions of the model space again at each call and reads the precision that
    // takes effect, so the lists before and after can be compared.
    auto precisions = [&] {
        std::vector<int> out;
        OdDbBlockTableRecordPtr ms = OdDbBlockTableRecord::cast(db->getModelSpaceId().openObject().get());
        for (const OdDbObjectId& id : ms->entityIds()) {
            if (OdDbDimensionPtr d = OdDbDimension::cast(id.openObject().get())) {
                out.push_back(d->effectiveStyle()->dimdec());
            }
        }
        return out;
    };
    const std::vector<int> before = precisions();
    ASSERT_GE(before.size(), 1u);

    OdSmartPtr<CRefuseDimensions> refuse(new CRefuseDimensions());
    // The reactor is in place just for this one click. It has to be removed before the second
    // click, which must succeed.
    db->addReactor(refuse.get());
    // Closes a hint left from earlier steps, so that the one found below comes from this click.
    COperateHintBox::CloseCurrent();
    Click(wnd, L"btnChgAllMeasure");
    db->removeReactor(refuse.get());
    ASSERT_NE(COperateHintBox::Current(), nullptr);
    EXPECT_EQ(COperateHintBox::Current()->Text, L"修改全图标注失败");
    // One refused dimension is enough to leave the others unchanged too: the restyling applies as
    // a whole or not at all.
    EXPECT_EQ(precisions(), before) << "the drawing is as it was";

    COperateHintBox::CloseCurrent();
    Click(wnd, L"btnChgAllMeasure");
    ASSERT_NE(COperateHintBox::Current(), nullptr);
    EXPECT_EQ(COperateHintBox::Current()->Text, L"修改全图标注完成");
    // The same button without the reactor: now each dimension has the precision chosen above.
    for (int p : precisions()) {
        EXPECT_EQ(p, m_hub->GetPrecision());
    }
}

// ---- region and circle windows ----

TEST_F(MeasureWndTest, AreaAndPerimeterKeepTheirOwnModesAndTheAreaToolFollows) {
    // Tool 109 opens the region window as the area form, kind 1. Mode 0 from SetUp is the one
    // shown by btnMorePoint.
    m_view->StartMeasureTool(109);
    td::PumpUntilIdle();
    CMeasureRegionCfgWnd* area = CMeasureRegionCfgWnd::Current();
    ASSERT_NE(area, nullptr);
    EXPECT_EQ(area->GetRegionKind(), 1);
    auto* editor = dynamic_cast<CCadEditor*>(m_view->GetEditor().get());
    auto* tool = dynamic_cast<CMeasureAreaDragger*>(editor->GetActiveDragger());
    ASSERT_NE(tool, nullptr);
    EXPECT_TRUE(IsSwitchOn(area->Control(L"btnMorePoint")));
    EXPECT_FALSE(area->Control(L"dpEachSegDim")->IsVisible());
    // Kept as a number, because this window is closed before the perimeter window can be measured.
    const int areaHeight = WindowRect(area->m_hWnd).bottom - WindowRect(area->m_hWnd).top;

    m_notices.clear();
    const std::string before = IniText();
    Click(area, L"btnMorePoint");
    EXPECT_TRUE(m_notices.empty()) << "the chosen mode again sends nothing";
    EXPECT_EQ(IniText(), before) << "and writes nothing";
    Click(area, L"btnRect");
    // 7 is the notice for the area mode and 8, further down, the one for the perimeter mode. The
    // rectangle is stored as mode 2.
    EXPECT_EQ(m_notices, std::vector<int>{7});
    EXPECT_EQ(IniValue("measureareamode"), "2");
    EXPECT_EQ(tool->GetPickerMode(), CMeasurePathDragger::kPickRectangle) << "the running tool switched";
    EXPECT_FALSE(IsSwitchOn(area->Control(L"btnMorePoint")));

    m_view->ShowMeasureRegionCfg(0);
    td::PumpUntilIdle();
    EXPECT_EQ(CMeasureRegionCfgWnd::Current(), area) << "not reopened while this view's window is open";
    // Closing the window does not end the tool, and tool is read again at the end of the test.
    CMeasureRegionCfgWnd::Close();
    CMeasureRegionCfgWnd* perimeter = OpenRegion(0);
    ASSERT_NE(perimeter, nullptr);
    EXPECT_TRUE(IsSwitchOn(perimeter->Control(L"btnMorePoint"))) << "the perimeter keeps its own mode";
    EXPECT_TRUE(perimeter->Control(L"dpEachSegDim")->IsVisible());
    const int perimeterHeight = WindowRect(perimeter->m_hWnd).bottom - WindowRect(perimeter->m_hWnd).top;
    // The two forms differ by exactly one row, the one with dpEachSegDim, which the area form
    // hides.
    EXPECT_EQ(perimeterHeight - areaHeight, perimeter->Control(L"dpEachSegDim")->GetHeight());
    m_notices.clear();
    Click(perimeter, L"btnMorePointIncArc");
    EXPECT_EQ(m_notices, std::vector<int>{8});
    EXPECT_EQ(Cfg().measureperimetermode, 1);
    // The perimeter went to mode 1 while the area stays at 2, so the two are stored apart.
    EXPECT_EQ(Cfg().measureareamode, 2);
    EXPECT_EQ(tool->GetPickerMode(), CMeasurePathDragger::kPickRectangle) << "id 8 is not the area's";
}

TEST_F(MeasureWndTest, UnitAndFillFollowEveryWindowAndOnlyAChangeIsWritten) {
    CMeasureRegionCfgWnd* region = OpenRegion(0);
    ASSERT_NE(region, nullptr);
    // Region and circle windows may be open at the same time. They share the unit and the fill
    // setting, so a click in one has to show in the other.
    m_view->ShowMeasureCircleCfg(1);
    td::PumpUntilIdle();
    CMeasureCircleCfgWnd* circle = CMeasureCircleCfgWnd::Current();
    ASSERT_NE(circle, nullptr);
    // Both open at the same place: the circle window goes aside so that both can be clicked.
    const RECT placed = WindowRect(circle->m_hWnd);
    MoveWindow(circle->m_hWnd, placed.left + 400, placed.top, placed.right - placed.left, placed.bottom - placed.top,
               TRUE);
    td::PumpUntilIdle();
    // The unit setting 0 is shown as ckUnitM and 1 as ckUnitMM.
    EXPECT_TRUE(IsChecked(region->Control(L"ckUnitM")));
    EXPECT_TRUE(IsChecked(circle->Control(L"ckUnitM")));

    const std::string before = IniText();
    m_notices.clear();
    Click(circle, L"ckUnitM");
    EXPECT_TRUE(IsChecked(circle->Control(L"ckUnitM"))) << "one unit is always chosen";
    EXPECT_EQ(IniText(), before);
    EXPECT_TRUE(m_notices.empty());
    Click(circle, L"ckUnitMM");
    EXPECT_TRUE(IsChecked(circle->Control(L"ckUnitMM")));
    EXPECT_FALSE(IsChecked(circle->Control(L"ckUnitM")));
    EXPECT_EQ(m_notices, std::vector<int>{kMNPRegionDefaultUnit}) << "written once";
    EXPECT_EQ(IniValue("ismeasureregiondefaultunit"), "1");
    EXPECT_TRUE(IsChecked(region->Control(L"ckUnitMM"))) << "the other window shows it at once";
    EXPECT_FALSE(IsChecked(region->Control(L"ckUnitM")));

    // The fill switch is tried in both directions: off in the region window and on again in the
    // circle window, with the other one checked each time.
    Click(region, L"btnEnableFill");
    EXPECT_EQ(Cfg().ismeasureregionfill, 0);
    EXPECT_FALSE(IsSwitchOn(circle->Control(L"btnEnableFill")));
    Click(circle, L"btnEnableFill");
    EXPECT_EQ(IniValue("ismeasureregionfill"), "1");
    EXPECT_TRUE(IsSwitchOn(region->Control(L"btnEnableFill")));
}

TEST_F(MeasureWndTest, TheHatchWindowLosesTheFillRowAndItsMargins) {
    m_view->ShowMeasureCircleCfg(1);
    td::PumpUntilIdle();
    CMeasureCircleCfgWnd* circle = CMeasureCircleCfgWnd::Current();
    ASSERT_NE(circle, nullptr);
    const RECT withFill = WindowRect(circle->m_hWnd);
    CXFrame* row = circle->Control(L"dpEnableFill");
    ASSERT_NE(row, nullptr);
    const RECT margin = row->GetMargin();
    // The margins count as well: a row 30 high with margins of 6 above and 4 below must make the
    // window 40 lower. Hiding the row alone would leave a gap of 10.
    const int rowSpace = row->GetHeight() + margin.top + margin.bottom;
    EXPECT_TRUE(row->IsVisible());
    CMeasureCircleCfgWnd::Close();
    // Tool 107 uses the circle window without the fill row, which is what ShowsFill reports as 0.
    m_view->ShowMeasureCfgForTool(107);
    td::PumpUntilIdle();
    CMeasureCircleCfgWnd* hatch = CMeasureCircleCfgWnd::Current();
    ASSERT_NE(hatch, nullptr);
    EXPECT_EQ(hatch->ShowsFill(), 0);
    const RECT without = WindowRect(hatch->m_hWnd);
    EXPECT_EQ((withFill.bottom - withFill.top) - (without.bottom - without.top), rowSpace);
    EXPECT_FALSE(hatch->Control(L"dpEnableFill")->IsVisible());
}

// ---- the result box ----

TEST_F(MeasureWndTest, OkWithNoHintStopsTheBoxForGoodCloseAndAltF4ChangeNothing) {
    // Both ways out give 2. The settings windows ignore the same Alt+F4 message, but here it
    // closes the box.
    struct Case {
        const wchar_t* button;  // null: Alt+F4
        int result;
    } closers[] = {{L"BtnClose", 2}, {nullptr, 2}};
    for (const Case& c : closers) {
        // Show does not return until the box is closed, so whatever happens in the box must be
        // handed over beforehand. The check box is ticked on purpose, to prove that closing
        // without OK ignores it.
        CShellBox::OnNextModalRun([&c](HWND box) {
            if (auto* check = dynamic_cast<CXCheckBox*>(FindElement(box, L"ckNoHint"))) {
                ClickFrame(box, check);
                td::PumpUntilIdle();
            }
            if (c.button) {
                ClickFrame(box, FindElement(box, c.button));
            } else {
                // Posted and not sent, so that the box handles it in its own modal loop.
                PostMessageW(box, WM_SYSCOMMAND, SC_CLOSE, 0);
            }
        });
        EXPECT_EQ(CMeasureResultWnd::Show(m_frame->m_hWnd, L"面积:12.00㎡"), c.result);
        EXPECT_EQ(Cfg().m_settingData.isshowmeasureresultwnd, 1);
    }
    EXPECT_NE(IniValue("isshowmeasureresultwnd"), "0");

    // OK without the check box leaves the setting; with it the file holds 0 at once.
    ClickInNextBox(L"BtnOK");
    // 1 stands for OK. The check box was not ticked, so the setting stays at 1.
    EXPECT_EQ(CMeasureResultWnd::Show(m_frame->m_hWnd, L"周长:3.00m"), 1);
    EXPECT_EQ(Cfg().m_settingData.isshowmeasureresultwnd, 1);
    CShellBox::OnNextModalRun([](HWND box) {
        ClickFrame(box, FindElement(box, L"ckNoHint"));
        // Lets the tick take effect before OK is pressed, since OK reads the state of the check
        // box.
        td::PumpUntilIdle();
        ClickFrame(box, FindElement(box, L"BtnOK"));
    });
    EXPECT_EQ(CMeasureResultWnd::Show(m_frame->m_hWnd, L"周长:3.00m"), 1);
    EXPECT_EQ(IniValue("isshowmeasureresultwnd"), "0");

    // (That the next finished measurement posts no box is tried in the real program.)
}

TEST_F(MeasureWndTest, TheResultIsCopiedShownWithinTheBoxAndTheFocusGoesBack) {
    // 300 wide characters do not fit into the box, which forces the label to its limit.
    const std::wstring longText(300, L'面');
    // Two different start values: if the callback did not run, the widths would be unequal and the
    // test would fail.
    int labelWidth = -1, parentWidth = -2;
    std::wstring clip;
    CShellBox::OnNextModalRun([&](HWND box) {
        CXFrame* label = FindElement(box, L"stText");
        labelWidth = label->GetWidth();
        parentWidth = label->GetParent()->GetWidth();
        // Read while the box is still open, which shows that the text is copied before the user
        // answers. The string is taken over before the memory is unlocked, because the pointer is
        // not valid after that.
        if (OpenClipboard(nullptr)) {
            if (HANDLE h = GetClipboardData(CF_UNICODETEXT)) {
                clip = static_cast<const wchar_t*>(GlobalLock(h));
                GlobalUnlock(h);
            }
            CloseClipboard();
        }
        ClickFrame(box, FindElement(box, L"BtnClose"));
    });
    // Goes through the view as a finished measurement does. The box appears and closes within the
    // PumpUntilIdle call that follows, and after it the focus can be checked.
    m_view->PostHintText(longText);
    td::PumpUntilIdle();
    EXPECT_EQ(labelWidth, parentWidth) << "a wide text gets exactly the parent's width";
    EXPECT_EQ(clip, longText) << "the clipboard holds exactly the text";
    EXPECT_EQ(GetFocus(), m_frame->m_hWnd) << "the focus is back on the host";

    int shortWidth = 0, shortParent = 0;
    CShellBox::OnNextModalRun([&](HWND box) {
        CXFrame* label = FindElement(box, L"stText");
        shortWidth = label->GetWidth();
        shortParent = label->GetParent()->GetWidth();
        ClickFrame(box, FindElement(box, L"BtnClose"));
    });
    m_view->PostHintText(L"1.0m");
    td::PumpUntilIdle();
    // Guards the next check: with the start values of 0, or with a label that was not laid out, a
    // comparison of widths alone could mislead.
    EXPECT_GT(shortWidth, 0);
    EXPECT_LT(shortWidth, shortParent) << "a short text keeps its own size";
}

TEST_F(MeasureWndTest, WithTheMainWindowMinimisedTheBoxIsCentredOnTheWorkArea) {
    ShowWindow(m_frame->m_hWnd, SW_MINIMIZE);
    td::PumpUntilIdle();
    RECT box{};
    bool hostEnabled = false;
    CShellBox::OnNextModalRun([&](HWND h) {
        GetWindowRect(h, &box);
        // Read inside the modal loop, since this is the time when an owner window would be
        // disabled.
        hostEnabled = IsWindowEnabled(m_frame->m_hWnd);
        PostMessageW(h, WM_SYSCOMMAND, SC_CLOSE, 0);
    });
    EXPECT_EQ(CMeasureResultWnd::Show(m_frame->m_hWnd, L"面积:1.00㎡"), 2);
    EXPECT_TRUE(hostEnabled) << "the loop runs without an owner while the host is minimised";
    // The work area of the test monitor is 0,0 to 1920,1040.
    EXPECT_NEAR((box.left + box.right) / 2, 960, 1);
    // The middle of the work area is 1920 / 2 = 960 and 1040 / 2 = 520. A difference of 1 is
    // allowed because a box with an odd size has no exact middle pixel.
    EXPECT_NEAR((box.top + box.bottom) / 2, 520, 1);
}

// ---- the windows as they look ----

TEST_F(MeasureWndTest, GoldenPictures) {
    const std::filesystem::path golden = std::filesystem::path(NP_SOURCE_DIR) / "viewer/panels/tests/golden";
    for (int scale : {100, 150}) {
        SCOPED_TRACE(scale);
        // Set before the windows are opened, so that each one is laid out at this scale.
        SetScale(scale);
        const std::string tag = "_" + std::to_string(scale);
        // The pictures contain the sizes and the precision as text, so these are fixed here.
        // Automatic size must be off, or the view's zoom would decide the numbers.
        m_hub->SetMeasureAutoSize(nullptr, false);
        m_hub->SetPrecision(nullptr, 2);
        m_hub->SetMeasureTextSize(nullptr, 3.5f);
        m_hub->SetMeasureArrowSize(5.0f);
        for (int section = 0; section <= 3; ++section) {
            CMeasureNormalCfgWnd* wnd = OpenNormal(section);
            ASSERT_NE(wnd, nullptr);
            const std::string name = "measurenormalcfgwnd_s" + std::to_string(section) + tag;
            np::ui::testing::ExpectWindowGoldenPicture(wnd->m_hWnd, golden / (name + ".png"), name);
            // Each window is closed before the next one opens, so that each picture shows a window
            // made from scratch at its default place.
            CMeasureNormalCfgWnd::Close();
            td::PumpUntilIdle();
        }
        for (int kind : {1, 0}) {
            CMeasureRegionCfgWnd* wnd = OpenRegion(kind);
            ASSERT_NE(wnd, nullptr);
            const std::string name = std::string("measureregioncfgwnd_") + (kind ? "area" : "perimeter") + tag;
            np::ui::testing::ExpectWindowGoldenPicture(wnd->m_hWnd, golden / (name + ".png"), name);
            CMeasureRegionCfgWnd::Close();
            td::PumpUntilIdle();
        }
        // Both forms of the circle window are compared: with the fill row for the circle and
        // without it for the hatch.
        for (int fill : {1, 0}) {
            m_view->ShowMeasureCircleCfg(fill);
            td::PumpUntilIdle();
            CMeasureCircleCfgWnd* wnd = CMeasureCircleCfgWnd::Current();
            ASSERT_NE(wnd, nullptr);
            const std::string name = std::string("measurecirclecfgwnd_") + (fill ? "circle" : "hatch") + tag;
            np::ui::testing::ExpectWindowGoldenPicture(wnd->m_hWnd, golden / (name + ".png"), name);
            CMeasureCircleCfgWnd::Close();
            td::PumpUntilIdle();
        }
        const std::string name = "measureresultwnd" + tag;
        CShellBox::OnNextModalRun([&](HWND box) {
            // Lets the box finish its layout and painting before it is compared with the stored
            // picture.
            td::PumpUntilIdle();
            np::ui::testing::ExpectWindowGoldenPicture(box, golden / (name + ".png"), name);
            // Ends the modal loop. Without this message Show below would not return.
            PostMessageW(box, WM_SYSCOMMAND, SC_CLOSE, 0);
        });
        CMeasureResultWnd::Show(m_frame->m_hWnd, L"面积:12.3456㎡，周长:14.2000m");
    }
}
