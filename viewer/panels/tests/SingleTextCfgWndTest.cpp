// The single-line text window: the text typed and confirmed, the ways to cancel, the height buttons
// at their bounds and from an automatic height, defaults kept for the next new text, symbols and the
// picker, and the edit form of an existing text.
#include <gtest/gtest.h>

#include <algorithm>

#include "app/PVConfigMgr.h"
#include "app/StringHelpers.h"
#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbDatabase.h"
#include "kit/db/DbText.h"
#include "platform/win/WinUser.h"
#include "view/MeasureNormalParamMge.h"
#include "viewer/panels/SingleTextCfgWnd.h"
#include "viewer/panels/TextContents.h"
#include "viewer/panels/tests/PanelsTestSupport.h"

namespace np::viewer::panels::testing {
namespace {

constexpr const wchar_t* kTextClass = L"QZQJ_SingleTextCfgWnd_Cls";

// A click of a person: never close enough to the last one to make a double click.
void Press(HWND h, const wchar_t* name) {
    td::AdvanceClock(1000);
    ClickElement(h, name);
    td::PumpUntilIdle();
}

// Opens the new-text form over a host window and a real drawing view. The hub feeds the form its
// height settings, and changes made in the form reach the hub, so tests read both the record
// returned and the hub afterwards.
class SingleTextCfgWndTest : public PanelsTest {
protected:
    // The view is 400 pixels wide at 96 pixels per inch, which is 400 * 25.4 / 96 = 105.83 mm, and
    // Make is given that same number as drawing units.
    void SetUp() override {
        PanelsTest::SetUp();
        MakeHost();
        // A view where one screen millimetre is one drawing unit: the automatic height is 5.
        m_hub = m_view.Make(400 * 25.4 / 96);
        m_database = m_view.database;
    }
    // The fixture's own references go first, so that the view's Release drops the last ones held
    // here. The base class comes last because it takes down the host window.
    void TearDown() override {
        m_hub.reset();
        m_database.release();
        m_view.Release();
        PanelsTest::TearDown();
    }
    // Returns the record after a confirmed text and null after a cancel. The actions are queued
    // before the modal call, which would otherwise wait with nobody to close the window.
    std::shared_ptr<TQZTextCfgResult> Show(std::function<void(HWND, CSingleTextCfgWnd*)> fn) {
        WhenShown(kTextClass, [fn](HWND h) { fn(h, dynamic_cast<CSingleTextCfgWnd*>(WindowObject(h))); });
        return CSingleTextCfgWnd::Show(m_host->m_hWnd, m_hub, nullptr);
    }
    // The click on the edit box gives it the focus; the typed characters go to whatever has it.
    static void TypeText(HWND h, const std::wstring& text) {
        Press(h, L"edText");
        td::PumpUntilIdle();
        td::TypeText(text);
        td::PumpUntilIdle();
    }

    TViewWithHub m_view;
    OdDbDatabasePtr m_database;
    std::shared_ptr<CMeasureNormalParamMge> m_hub;
};

TEST_F(SingleTextCfgWndTest, TypedChineseTextComesBackAfterOkOrEnter) {
    // Both ways of confirming must give the same record.
    for (bool enter : {false, true}) {
        const std::shared_ptr<TQZTextCfgResult> record = Show([enter](HWND h, CSingleTextCfgWnd*) {
            TypeText(h, L"图纸说明abc");
            if (enter) {
                td::Key(VK_RETURN);
            } else {
                Press(h, L"btnOK");
            }
        });
        ASSERT_TRUE(record) << enter;
        EXPECT_EQ(record->text, L"图纸说明abc");
        // With numbering left off, the start and the position still come back as 1, not 0.
        EXPECT_EQ(record->addOrder, 0);
        EXPECT_EQ(record->startOrder, 1);
        EXPECT_EQ(record->orderPosition, 1);
    }
}

TEST_F(SingleTextCfgWndTest, EmptyTextsAndEveryCancelGiveNoRecord) {
    // Way 0 confirms with no text. The other three type a valid text first, so their null result
    // can come only from the cancel and not from an empty box.
    for (int way = 0; way < 4; ++way) {
        const std::shared_ptr<TQZTextCfgResult> record = Show([way](HWND h, CSingleTextCfgWnd*) {
            if (way == 0) {
                Press(h, L"btnOK");  // nothing typed
                return;
            }
            TypeText(h, L"abc");
            if (way == 1) {
                td::Key(VK_ESCAPE);
            } else if (way == 2) {
                Press(h, L"btnClose");
            } else {
                np::app::testing::PressAltF4(h);
            }
        });
        EXPECT_FALSE(record) << way;
    }
}

// A step is 100 and the result is held between 0.01 and 1000000. So 999950 + 100 is cut to
// 1000000, 50 - 100 is raised to 0.01, and 100.5 - 100 stays 0.5.
TEST_F(SingleTextCfgWndTest, HeightButtonsStopAtTheirBounds) {
    struct Case {
        double start;
        const wchar_t* button;
        double expected;
    };
    const Case cases[] = {
        {999950, L"btnAddFontSize", 1000000}, {1000000, L"btnAddFontSize", 1000000},
        {50, L"btnDecFontSize", 0.01},        {100.5, L"btnDecFontSize", 0.5},
        {0.01, L"btnDecFontSize", 0.01},
    };
    for (const Case& c : cases) {
        // The automatic height has to be off, or the step would start from the view's height
        // instead of c.start.
        m_hub->SetAutoTextHeight(nullptr, false);
        m_hub->SetTextHeight(nullptr, float(c.start));
        // No valid height is negative, so the check after the window closes also fails when the
        // actions never ran.
        double shown = -1;
        Show([&shown, &c](HWND h, CSingleTextCfgWnd* w) {
            Press(h, c.button);
            // The height is read while the window is open, because the cancel below returns no
            // record.
            shown = w->Record()->height;
            // %g keeps six significant digits, so the upper bound is expected to read 1e+06 and
            // not 1000000.
            EXPECT_EQ(w->SizeEdit()->Label()->GetText(), FormatW(L"%g", c.expected)) << c.start;
            Press(h, L"btnClose");
        });
        EXPECT_NEAR(shown, c.expected, 1e-9) << c.start;
    }
}

TEST_F(SingleTextCfgWndTest, TheAutomaticHeightIsTheBaseOfAStep) {
    m_hub->SetAutoTextHeight(nullptr, true);
    // Checks the base first: if the view's scale were off, the 105 expected below would fail for a
    // reason that is hard to see.
    ASSERT_NEAR(m_hub->GetTextHeight(), 5.0, 1e-4);
    Show([](HWND h, CSingleTextCfgWnd* w) {
        // The edit box shows the computed height in brackets, while the list shows only the word
        // for automatic.
        EXPECT_EQ(w->SizeEdit()->Label()->GetText(), L"自动(5)");
        EXPECT_EQ(w->SizeList()->GetText(), L"自动");
        Press(h, L"btnAddFontSize");
        // A step turns the automatic height off and works from the value it had: 5 + 100 = 105.
        EXPECT_EQ(w->Record()->autoHeight, 0);
        EXPECT_NEAR(w->Record()->height, 105, 1e-4);
        EXPECT_EQ(w->SizeList()->GetText(), L"105");
        Press(h, L"btnClose");
    });
    // The change stays the default, although the window was cancelled.
    EXPECT_FALSE(m_hub->IsAutoTextHeight());
    EXPECT_NEAR(m_hub->GetTextHeight(), 105, 1e-4);
}

TEST_F(SingleTextCfgWndTest, NumberingResetsItsStartAndPositionWhenToggled) {
    const std::shared_ptr<TQZTextCfgResult> record = Show([](HWND h, CSingleTextCfgWnd* w) {
        // The start and position fields lie in a panel that stays disabled until the check box is
        // set.
        EXPECT_FALSE(FindElement(h, L"dpTextOrder")->IsEnabled());
        Press(h, L"ckAddOrder");
        td::PumpUntilIdle();
        EXPECT_TRUE(FindElement(h, L"dpTextOrder")->IsEnabled());
        // This entry, with the number in front of the text, is position 1 in the record checked
        // below.
        EXPECT_EQ(w->PositionList()->GetText(), L"编号在前");
        EXPECT_EQ(*w->StartEdit()->IntValue, 1);
        TypeText(h, L"A");
        Press(h, L"btnOK");
    });
    ASSERT_TRUE(record);
    EXPECT_EQ(record->addOrder, 1);
    EXPECT_EQ(record->startOrder, 1);
    EXPECT_EQ(record->orderPosition, 1);
}

// The text goes from "abcd" to "aΩd" when code 10 replaces the selected "bc", and then code 14
// puts a wide space in front, at the caret set to 0.
TEST_F(SingleTextCfgWndTest, SymbolsReplaceTheSelectionAndThePickerKeepsItsPage) {
    const std::shared_ptr<TQZTextCfgResult> record = Show([](HWND h, CSingleTextCfgWnd* w) {
        TypeText(h, L"abcd");
        // The selection messages go to the native edit window inside the element, which has its
        // own handle.
        HWND edit = dynamic_cast<CXEdit*>(FindElement(h, L"edText"))->GetChildHwnd();
        ::SendMessageW(edit, EM_SETSEL, 1, 3);
        w->OnSymbolPicked(10);
        ::SendMessageW(edit, EM_SETSEL, 0, 0);
        w->OnSymbolPicked(14);
        // "更多": the picker, opened later, on the page of last time.
        CShellBox::OnNextModalRun([](HWND picker) {
            td::PumpUntilIdle();
            Press(picker, L"btnOther");
            td::Key(VK_ESCAPE);
        });
        // The picker's actions were registered just above because the picker opens only in the
        // message pump that follows; that pump also lets it close before the page is read.
        w->OnSymbolPicked(kSingleTextMoreSymbols);
        td::PumpUntilIdle();
        // Page 5 is the one behind btnOther. Leaving the picker with Esc picks nothing but still
        // keeps the page.
        EXPECT_EQ(w->PickerPage(), 5);
        Press(h, L"btnOK");
    });
    ASSERT_TRUE(record);
    EXPECT_EQ(record->text, L"\u3000a\u03A9d");
}

TEST_F(SingleTextCfgWndTest, ASymbolPickedFromTheMenuWithTheMouseGoesIntoTheText) {
    const std::shared_ptr<TQZTextCfgResult> record = Show([](HWND h, CSingleTextCfgWnd*) {
        TypeText(h, L"ab");
        Press(h, L"btnSpecialChar");
        // The menu opens under the button; its first item, "度数", is the first row.
        CXFrame* special = FindElement(h, L"btnSpecialChar");
        // The button's rectangle is relative to the window, while the mouse works in screen
        // coordinates, hence the conversion of its lower left corner.
        const RECT r = special->GetHostRect();
        POINT corner{r.left, r.bottom};
        ::ClientToScreen(h, &corner);
        // Without this pause the click on the menu could pair with the click that opened it.
        td::AdvanceClock(1000);
        td::MoveMouse(corner.x + 30, corner.y + 20);
        td::PumpUntilIdle();
        td::Click(corner.x + 30, corner.y + 20);
        td::PumpUntilIdle();
        Press(h, L"btnOK");
    });
    ASSERT_TRUE(record);
    // The menu item inserts the drawing control code for the degree sign, not the sign itself.
    EXPECT_EQ(record->text, L"ab%%d");
}

TEST_F(SingleTextCfgWndTest, TheEditFormShowsTheTextsValues) {
    OdDbBlockTableRecordPtr ms =
        OdDbBlockTableRecord::cast(m_database->getModelSpaceId().openObject(OdDb::kForWrite));
    OdSmartPtr<OdDbText> text = OdDbText::createObject();
    text->setDatabaseDefaults(m_database.get());
    text->setTextStyle(m_database->getTextStyleStandardId());
    // U+0082 is 130 in decimal, so the edit box is expected to show this character as the code
    // %%130.
    text->setTextString(L"钢筋\u0082间距");
    text->setHeight(250);
    text->setColor(OdCmColor::fromACI(3));
    ms->appendOdDbEntity(text.get());
    // The window fills this record with the text's values as they were before editing, so a caller
    // can compare the two.
    auto unedited = std::make_shared<TQZTextCfgResult>();
    // The fixture's Show opens the form for a new text, so this test queues its actions directly.
    WhenShown(kTextClass, [](HWND h) {
        auto* w = dynamic_cast<CSingleTextCfgWnd*>(WindowObject(h));
        EXPECT_TRUE(w->IsEditMode());
        EXPECT_EQ(dynamic_cast<CXEdit*>(FindElement(h, L"edText"))->GetText(), L"钢筋%%130间距");
        EXPECT_EQ(w->SizeList()->GetText(), L"250");
        EXPECT_FALSE(FindElement(h, L"ckAddOrder")->IsEnabled());
        Press(h, L"edText");
        ::SendMessageW(::GetFocus(), EM_SETSEL, 0, -1);
        // The whole text is selected just before, so one Backspace empties the box.
        td::Key(VK_BACK);
        Press(h, L"btnOK");
    });
    const std::shared_ptr<TQZTextCfgResult> record =
        CSingleTextCfgWnd::ShowForEdit(m_host->m_hWnd, OdDbEntityPtr(text.get()), m_hub, nullptr, nullptr, unedited);
    ASSERT_TRUE(record) << "an emptied text still comes back when editing";
    EXPECT_EQ(record->text, L"");
    // The values from before editing are untouched by the emptied box, and the character is held
    // here in its %%130 form.
    EXPECT_EQ(unedited->text, L"钢筋%%130间距");
    EXPECT_DOUBLE_EQ(unedited->height, 250);
    EXPECT_EQ(unedited->color.colorIndex(), 3);
    EXPECT_FALSE(unedited->fontName.empty());
    // Nothing is queued for this call, so without an entity it must return null at once and not
    // open a window.
    EXPECT_FALSE(CSingleTextCfgWnd::ShowForEdit(m_host->m_hWnd, OdDbEntityPtr(), m_hub, nullptr, nullptr, unedited));
}

TEST_F(SingleTextCfgWndTest, FontsDecideWhetherBoldAndItalicApply) {
    const std::wstring trueType = FirstTrueTypeFace();
    ASSERT_FALSE(trueType.empty()) << "the font manager lists no TrueType face";
    // The saved settings are changed before the window opens, since the form takes its font and
    // bold state from them.
    CPVConfigMgr::GetInstance()->textfontname = trueType;
    CPVConfigMgr::GetInstance()->textisbold = 0;
    // Bold switched on and the window cancelled: bold stays the default for the next new text.
    Show([](HWND h, CSingleTextCfgWnd*) {
        EXPECT_TRUE(FindElement(h, L"btnBold")->IsEnabled());
        Press(h, L"btnBold");
        Press(h, L"btnClose");
    });
    // The button's state is saved although the window was cancelled, and the next window must open
    // with the button pushed.
    EXPECT_EQ(CPVConfigMgr::GetInstance()->textisbold, 1);
    Show([](HWND h, CSingleTextCfgWnd*) {
        EXPECT_EQ(dynamic_cast<CXButton*>(FindElement(h, L"btnBold"))->State, kStatePushed);
        Press(h, L"btnClose");
    });
    // A saved name the font manager does not know is listed first, once, with bold and italic off.
    CPVConfigMgr::GetInstance()->textfontname = L"NoSuchFont";
    Show([](HWND h, CSingleTextCfgWnd* w) {
        const std::vector<std::wstring>& names = w->FontList()->Strings();
        ASSERT_FALSE(names.empty());
        EXPECT_EQ(names.front(), L"NoSuchFont");
        // The unknown name must not be added twice, once as the saved font and once as a list
        // entry.
        EXPECT_EQ(std::count(names.begin(), names.end(), L"NoSuchFont"), 1);
        auto* bold = dynamic_cast<CXButton*>(FindElement(h, L"btnBold"));
        EXPECT_FALSE(bold->IsEnabled());
        EXPECT_EQ(bold->State, kStateNormal);
        // Bold is still 1 in the settings from the first window. The button is only drawn as off,
        // so the flag is not lost when the font cannot use it.
        EXPECT_EQ(w->Record()->bold, 1) << "the record keeps its bold flag";
        Press(h, L"btnClose");
    });
}

// The parameter is the UI scale in percent, and each scale has its own golden picture.
class SingleTextPictureTest : public PanelsTest, public ::testing::WithParamInterface<int> {};

TEST_P(SingleTextPictureTest, LooksAsDesigned) {
    // The window opens here without a hub and must still show. The scale is added to the name,
    // giving singletextcfgwnd_100 and singletextcfgwnd_150.
    ExpectShownGolden(GetParam(), kTextClass, L"btnClose", "singletextcfgwnd",
                      [](HWND host) { CSingleTextCfgWnd::Show(host, nullptr, nullptr); });
}

INSTANTIATE_TEST_SUITE_P(Scales, SingleTextPictureTest, ::testing::Values(100, 150));

}  // namespace
}  // namespace np::viewer::panels::testing
