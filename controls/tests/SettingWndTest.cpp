// The settings window and the dimension-scale box on the headless display, driven by injected clicks
// and keys: pages, clamped fields, the stored texts and pairs, the colour mend, the switches written at
// once, and the record stored only on OK.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>

#include "app/ConfigMgrBase.h"
#include "app/ConverterConfigMgrs.h"
#include "app/FileMonitorCfgMgr.h"
#include "app/PVConfigMgr.h"
#include "controls/ControlClasses.h"
#include "controls/DimScaleSettingBox.h"
#include "controls/SettingWnd.h"
#include "controls/tests/ControlsTestSupport.h"
#include "platform/win/CommonDialogs.h"
#include "ui/controls/XCheckBox.h"
#include "ui/controls/XEdit.h"

namespace np::controls::testing {
namespace {

using np::app::testing::ElementCentre;
using np::app::testing::FindElement;
using np::app::testing::FindShellWindow;
using np::app::testing::RunInLoop;

// Clicks like a person and lets the window handle it before the next step.
void ClickElement(HWND h, const wchar_t* name) {
    // The qualified name is needed: a plain ClickElement here would call this function again
    // without end.
    np::app::testing::ClickElement(h, name);
    td::PumpUntilIdle();
}

constexpr wchar_t kSettingClass[] = L"QZQJ_SettingWnd_Cls";
constexpr wchar_t kDimScaleClass[] = L"QZQJ_DimScaleSettingBox_Cls";
constexpr wchar_t kMsgClass[] = L"QZQJ_NormalMsgBox_Cls";

// Gives each test a private home folder, a host window and a record filled with the defaults. The
// settings window is modal, so a test first hands its steps to WhenShown and then calls Show,
// which runs them and returns 1 for OK or 2 for Cancel. The steps must close the window
// themselves, or Show does not return. The window edits record in place, so changes can be checked
// while it is still open and are there after Cancel too.
class SettingWndTest : public ControlsUiTest {
protected:
    void SetUp() override {
        ControlsUiTest::SetUp();
        m_home = m_runtime / "home";
        std::filesystem::create_directories(m_home);
        if (const char* old = ::getenv("HOME")) {
            m_oldHome = old;
        }
        ::setenv("HOME", m_home.c_str(), 1);
        // Where these are set they take precedence over the folders derived from HOME, so changing
        // HOME alone would not keep configuration files inside the test's folder.
        for (const char* var : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME"}) {
            ::unsetenv(var);
        }
        RegisterControlClasses();
        MakeHost(1200, 900, 100, 60);
        record = std::make_shared<TPVSettingData>();
        CPVConfigMgr::GetDefaultSettingData(*record);
    }
    void TearDown() override {
        ControlsUiTest::TearDown();
        ::setenv("HOME", m_oldHome.c_str(), 1);
    }
    // Runs fn inside the window's modal loop once it shows.
    void WhenShown(const wchar_t* cls, std::function<void(HWND)> fn) {
        // The function runs after WhenShown has returned, so it is moved into the lambda, while
        // cls is kept as a bare pointer and must name a lasting string. Locals that a test
        // captures by reference are still alive, because Show runs in the same scope.
        RunInLoop([cls, fn = std::move(fn)] {
            td::PumpUntilIdle();
            HWND wnd = FindShellWindow(cls);
            if (!wnd) {
                ADD_FAILURE() << "the window is not showing";
                // Without this the modal loop of a window that exists but isn't visible would go
                // on and the test would hang. The message is posted, so this function can return
                // before the window closes.
                if (HWND hidden = FindWindowW(cls, nullptr)) {
                    PostMessageW(hidden, WM_CLOSE, 0, 0);
                }
                return;
            }
            fn(wnd);
        });
    }
    static CSettingWnd* Wnd(HWND h) { return dynamic_cast<CSettingWnd*>(np::app::testing::WindowObject(h)); }
    // A missing element counts as not shown, so a misspelt name would pass an EXPECT_FALSE
    // unnoticed.
    static bool Shown(HWND h, const wchar_t* name) {
        CXFrame* f = FindElement(h, name);
        return f && f->IsVisible();
    }
    static std::wstring Text(HWND h, const wchar_t* name) {
        auto* s = dynamic_cast<CXStatic*>(FindElement(h, name));
        return s ? s->GetText() : L"<none>";
    }
    static bool Checked(HWND h, const wchar_t* name) {
        auto* c = dynamic_cast<CXCheckBox*>(FindElement(h, name));
        // As with Shown, a missing box reads as unchecked.
        return c && c->CheckValue == kChecked;
    }
    // Presses a value area, types, and moves the focus away.
    static void TypeValue(HWND h, const wchar_t* area, const std::wstring& text) {
        ClickElement(h, area);
        td::PumpUntilIdle();
        // The field's text is selected whole, as a person would drag over it, and typed over.
        ::SendMessageW(::GetFocus(), EM_SETSEL, 0, -1);
        // Deleting first matters for an empty text, where nothing is typed over the selection.
        td::Key(VK_BACK);
        td::TypeText(text);
        // There is no Enter here: the click on the title takes the focus away, and that commits
        // the value.
        ClickElement(h, L"stWndTitle");
        td::PumpUntilIdle();
    }
    // Blocks until the window closes, so WhenShown has to come first.
    int Show(int page, SettingCallback callback = nullptr) {
        return ShowSettingWnd(m_host->m_hWnd, record, page, std::move(callback));
    }

    std::shared_ptr<TPVSettingData> record;
    std::filesystem::path m_home;
    std::string m_oldHome;
};

TEST_F(SettingWndTest, PageIndexesChooseThePage) {
    struct TCase {
        int index;
        const wchar_t* panel;
    };
    // 7 and -1 name no page and fall back to the normal page.
    for (const auto& t : {TCase{7, L"dpNoraml"}, TCase{-1, L"dpNoraml"}, TCase{1, L"dpFileAssoc"},
                          TCase{5, L"dpBackup"}}) {
        WhenShown(kSettingClass, [&](HWND h) {
            EXPECT_TRUE(Shown(h, t.panel)) << t.index;
            EXPECT_FALSE(Shown(h, L"btnFileAssoc")) << "never visible";
            // Counting the panels shows that the old page is hidden as well, not just covered by
            // the chosen one.
            int visible = 0;
            for (const wchar_t* p : {L"dpNoraml", L"dpFileAssoc", L"dpModel", L"dpDimension", L"dpMeasure", L"dpBackup"}) {
                visible += Shown(h, p) ? 1 : 0;
            }
            EXPECT_EQ(visible, 1);
            ClickElement(h, L"btnCancel");
        });
        EXPECT_EQ(Show(t.index), 2);
    }
}

TEST_F(SettingWndTest, IntegerFieldsAreClampedAsTyped) {
    // 10 lies inside the range, so the 60 seen below comes from clamping the typed 75 and not from
    // the stored value.
    record->backuptinterval = 10;
    WhenShown(kSettingClass, [&](HWND h) {
        TypeValue(h, L"dpNBTInterval", L"75");
        EXPECT_EQ(Text(h, L"stNBTInterval"), L"60");
        // An emptied field becomes the lower bound 1, where the value field of the other controls
        // would drop its value.
        TypeValue(h, L"dpNBMaxCount", L"");
        EXPECT_EQ(Text(h, L"stNBMaxCount"), L"1");
        // The buttons stop at the bounds.
        ClickElement(h, L"btnNAddBTInterval");
        EXPECT_EQ(Text(h, L"stNBTInterval"), L"60");
        ClickElement(h, L"btnNDecBMaxCount");
        EXPECT_EQ(Text(h, L"stNBMaxCount"), L"1");
        TypeValue(h, L"dpNBMaxDay", L"3x");
        EXPECT_EQ(Text(h, L"stNBMaxDay"), L"3") << "letters are swallowed while typing";
        ClickElement(h, L"btnOK");
    });
    EXPECT_EQ(Show(5), 1);
    // The record holds the corrected numbers, not the typed ones: 75 has become 60, the empty text
    // 1 and "3x" 3.
    EXPECT_EQ(record->backuptinterval, 60);
    EXPECT_EQ(record->backupmaxcount, 1);
    EXPECT_EQ(record->backupmaxday, 3);
}

TEST_F(SettingWndTest, RealFieldsAreClampedToOne) {
    record->measureautosize = 0;
    WhenShown(kSettingClass, [&](HWND h) {
        // 0.5 is below the lower bound of 1; the text then shows four decimals.
        TypeValue(h, L"dpDimTextSize", L"0.5");
        EXPECT_EQ(Text(h, L"stDimTextSize"), L"1.0000");
        ClickElement(h, L"btnOK");
    });
    EXPECT_EQ(Show(3), 1);
    EXPECT_FLOAT_EQ(record->measuretextsize, 1.0f);
}

TEST(SettingScaleText, DenominatorFirst) {
    struct TCase {
        int num, den;
        const wchar_t* text;
    };
    // Both numbers are thousandths, and the denominator is written first: 2500 over 1000 gives
    // "1:2.50", 1500 over 2500 gives "2.50:1.50". A whole side loses its decimals, as in "1:5",
    // and the ratios 1:10 and 1:1 carry a unit name.
    for (const auto& t : {TCase{2500, 1000, L"1:2.50"}, TCase{5000, 1000, L"1:5"}, TCase{10000, 1000, L"1:10(厘米)"},
                          TCase{1000, 2500, L"2.50:1"}, TCase{1500, 2500, L"2.50:1.50"}, TCase{1000, 1000, L"1:1(毫米)"}}) {
        EXPECT_EQ(CSettingWnd::ScaleText(t.num, t.den), t.text) << t.num << "/" << t.den;
    }
}

TEST_F(SettingWndTest, StoredValuesShowCorrected) {
    // The values below lie outside what the controls offer, and they are not treated alike.
    // Precision 9 is shown with six decimals and stored as 6, while version 42 is shown as a
    // listed one but stays 42 in the record.
    record->measureprecision = 9;
    record->measurescalenum = 10000;
    record->measurescaleden = 1000;
    // A device name that is neither of the pair shows as OpenGL; the record gets a known name once
    // a box is clicked.
    record->odavdname = L"Other.txv";
    record->saveversion = 42;
    WhenShown(kSettingClass, [&](HWND h) {
        CSettingWnd* w = Wnd(h);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->PrecisionBox()->GetText(), L"0.000000");
        EXPECT_EQ(w->ScaleBox()->GetText(), L"1:10(厘米)");
        EXPECT_EQ(w->SaveVersionBox()->GetText(), L"R2018-R2022");
        EXPECT_TRUE(Checked(h, L"ckDevOpenGL"));
        EXPECT_FALSE(Checked(h, L"ckDevDirectX"));
        // Unchecking the checked box of the pair keeps it checked.
        ClickElement(h, L"btnNormal");
        ClickElement(h, L"ckDevOpenGL");
        td::PumpUntilIdle();
        EXPECT_TRUE(Checked(h, L"ckDevOpenGL"));
        // The two boxes act as a pair: checking one clears the other, and neither can be cleared
        // by its own click.
        ClickElement(h, L"ckDevDirectX");
        td::PumpUntilIdle();
        EXPECT_TRUE(Checked(h, L"ckDevDirectX"));
        EXPECT_FALSE(Checked(h, L"ckDevOpenGL"));
        ClickElement(h, L"btnOK");
    });
    EXPECT_EQ(Show(3), 1);
    EXPECT_EQ(record->measureprecision, 6);
    EXPECT_EQ(record->odavdname, L"WinDirectX.txv");
    EXPECT_EQ(record->saveversion, 42) << "a stored version outside the list is shown, not changed";
}

TEST_F(SettingWndTest, MeasureColoursStoreIndexAndTrueRgbAndRefuseByLayer) {
    // Index 3 and the RGB value are both green, so a colour that was not updated after picking red
    // would stand out.
    record->measurelineclrindex = 3;
    record->measurelineclr = 0x00FF00;
    WhenShown(kSettingClass, [&](HWND h) {
        CColorComboBox* line = Wnd(h)->LineColorBox();
        ASSERT_NE(line, nullptr);
        EXPECT_EQ(line->FaceText(), L"绿");
        OpenList(line);
        // The row is not the colour index: row 2 stores index 1.
        ClickRow(line, 2);  // "红"
        EXPECT_EQ(record->measurelineclrindex, 1);
        // The red part is the low byte of a COLORREF, so pure red is 0x0000FF. The record changes
        // at the pick, before any OK.
        EXPECT_EQ(record->measurelineclr, 0x0000FF) << "the colour's own RGB, not a fixed green";
        OpenList(line);
        ClickRow(line, 0);  // ByLayer: offered, not taken
        EXPECT_EQ(record->measurelineclrindex, 1);
        EXPECT_EQ(line->FaceText(), L"红");
        // After the refusal the box must return to red as a whole: the stored index, the face text
        // and the marked row.
        EXPECT_EQ(line->GetCurSel(), 2);
        ClickElement(h, L"btnCancel");
    });
    EXPECT_EQ(Show(3), 2);
}

TEST_F(SettingWndTest, SwitchesAreWrittenAtOnceWhateverTheResult) {
    CFileAssocAppCfgMgr* guard = CFileAssocAppCfgMgr::GetInstance();
    // The guard process's records: two programs, one with a record text, blocked.
    CConfigMgrBase::WriteSectionString(CFileAssocAppCfgMgr::GetFilePath(), L"app", L"applist", L"ACAD.EXE;OTHER.EXE");
    // True blocks the program, which the row later shows as its first status. The rule and the
    // texts are written before the window opens, so that it finds them when it fills the page.
    guard->SetAppRule(L"ACAD.EXE", true);
    CConfigMgrBase::WriteSectionString(CFileAssocAppCfgMgr::GetFilePath(), L"optrec", L"ACAD.EXE",
                                       L"2026-12-18 某程序试图修改 .dwg 的打开方式");
    WhenShown(kSettingClass, [&](HWND h) {
        EXPECT_TRUE(Shown(h, L"sfFAAOptRecord"));
        EXPECT_FALSE(Shown(h, L"stFAAOptNotRecHint"));
        EXPECT_TRUE(Checked(h, L"ckFileMonitor"));
        // The switch of the record allows the program again, written at once.
        auto* records = dynamic_cast<CXScrollFrame*>(Wnd(h)->Control(L"sfFAAOptRecord"));
        ASSERT_NE(records, nullptr);
        CXFrame* stack = records->GetContent();
        ASSERT_NE(stack, nullptr);
        // The list names two programs, but OTHER.EXE has no entry under optrec and so gets no row.
        ASSERT_EQ(stack->GetChildCount(), 1) << "only the program with a record text";
        auto* row = dynamic_cast<CFileAssocAppOptRecord*>(stack->GetChild(0));
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->Status->GetText(), L"已阻止");
        const POINT p = ScreenCentre(row->Switch.p);
        td::Click(p.x, p.y);
        td::PumpUntilIdle();
        EXPECT_EQ(row->Status->GetText(), L"已取消");
        // The rule is read back while the window is still open, so neither OK nor closing can have
        // written it.
        EXPECT_EQ(guard->GetAppRule(L"ACAD.EXE"), 0) << "written at once";
        // The monitor's box sits on the normal page, while the window was opened on the file
        // association page.
        ClickElement(h, L"btnNormal");
        ClickElement(h, L"ckFileMonitor");
        td::PumpUntilIdle();
        ClickElement(h, L"btnCancel");
    });
    EXPECT_EQ(Show(1), 2);
    // The default passed is 1, so a 0 can only come from the file, although the window was left
    // with Cancel.
    EXPECT_EQ(CConfigMgrBase::ReadInt(CFileMonitorCfgMgr::GetSwitchFilePath(), L"fmenable", 1), 0);
}

TEST_F(SettingWndTest, GuardIdsWithoutRecordTextsShowTheHint) {
    // Both ids are listed but neither has a text, so it is the texts and not the length of the
    // list that choose between the records and the hint.
    CConfigMgrBase::WriteSectionString(CFileAssocAppCfgMgr::GetFilePath(), L"app", L"applist", L"A.EXE;B.EXE");
    WhenShown(kSettingClass, [&](HWND h) {
        EXPECT_FALSE(Shown(h, L"sfFAAOptRecord"));
        EXPECT_TRUE(Shown(h, L"stFAAOptNotRecHint"));
        ClickElement(h, L"btnCancel");
    });
    EXPECT_EQ(Show(1), 2);
}

TEST_F(SettingWndTest, RestoreDefaultsRefillsTheControls) {
    // A separate set of defaults to compare with, since the window changes record itself.
    TPVSettingData defaults;
    CPVConfigMgr::GetDefaultSettingData(defaults);
    record->backuptinterval = 42;
    record->measureprecision = 5;
    WhenShown(kSettingClass, [&](HWND h) {
        EXPECT_EQ(Text(h, L"stNBTInterval"), L"42");
        ClickElement(h, L"btnRestoreDef");
        EXPECT_EQ(Text(h, L"stNBTInterval"), std::to_wstring(defaults.backuptinterval));
        ClickElement(h, L"btnCancel");
    });
    EXPECT_EQ(Show(5), 2);
    EXPECT_EQ(record->backuptinterval, defaults.backuptinterval) << "edited in place; the caller ignores it on 2";
    // The precision belongs to the dimension page while the backup page is open: restoring reaches
    // fields of pages that are not showing.
    EXPECT_EQ(record->measureprecision, defaults.measureprecision);
}

TEST_F(SettingWndTest, ProportionLineHandsTheRecordOverOnlyWithACallback) {
    WhenShown(kSettingClass, [&](HWND h) {
        // With no callback there is nobody to take the record, so the button stays hidden.
        EXPECT_FALSE(Shown(h, L"btnProportionLine"));
        ClickElement(h, L"btnCancel");
    });
    EXPECT_EQ(Show(3), 2);
    std::shared_ptr<TPVSettingData> handed;
    WhenShown(kSettingClass, [&](HWND h) {
        EXPECT_TRUE(Shown(h, L"btnProportionLine"));
        ClickElement(h, L"btnProportionLine");
    });
    // The button closes the window by itself with the result of Cancel, so a caller sees from its
    // callback, not from the 2, that it was used.
    EXPECT_EQ(Show(3, [&](std::shared_ptr<TPVSettingData> r) { handed = r; }), 2);
    // Compares the pointers: the callback gets the very same record, not a copy.
    EXPECT_EQ(handed, record);
}

TEST_F(SettingWndTest, BackupFolderComesFromTheFolderDialog) {
    np::win::TFileDialogAnswer answer;
    answer.ok = true;
    answer.folder = L"/tmp/备份";
    // The answer has to be queued before the button is clicked, because the dialog takes it from
    // there when it opens.
    np::win::PushScriptedFileDialogAnswer(answer);
    WhenShown(kSettingClass, [&](HWND h) {
        ClickElement(h, L"btnNBSelPath");
        td::PumpUntilIdle();
        EXPECT_EQ(Text(h, L"stNBPath"), L"/tmp/备份");
        ClickElement(h, L"btnOK");
    });
    EXPECT_EQ(Show(5), 1);
    EXPECT_EQ(record->backuppath, L"/tmp/备份");
    // Clears what may be left in the queue, so that no later test gets this answer.
    np::win::ClearScriptedFileDialogAnswers();
}

TEST_F(SettingWndTest, OkStoresThroughTheConfigurationAndAFreshManagerReadsItBack) {
    WhenShown(kSettingClass, [&](HWND h) {
        CSettingWnd* w = Wnd(h);
        // Walks through several pages before anything is changed; refilling or leaving a page must
        // not disturb the values stored at the end.
        for (const wchar_t* page : {L"btnNormal", L"btnModel", L"btnDimension", L"btnMeasure", L"btnBackup"}) {
            ClickElement(h, page);
        }
        ClickElement(h, L"btnMeasure");
        const bool before = Checked(h, L"ckSaveMeasureEnt");
        ClickElement(h, L"ckSaveMeasureEnt");
        td::PumpUntilIdle();
        EXPECT_NE(Checked(h, L"ckSaveMeasureEnt"), before);
        ClickElement(h, L"btnBackup");
        TypeValue(h, L"dpNBTInterval", L"25");
        EXPECT_EQ(w->CurrentPage(), 5);
        ClickElement(h, L"btnOK");
    });
    // Read before the change, although it stands below it: the steps above run only inside Show.
    const int before = record->issavemeasureent;
    ASSERT_EQ(Show(0), 1);
    EXPECT_NE(record->issavemeasureent, before);
    CPVConfigMgr* stored = CPVConfigMgr::GetInstance();
    // The manager takes the record first and Save then writes it; loading before that would find
    // the old values.
    stored->SetSettingData(record);
    stored->Save();
    // A second manager has nothing in memory, so the values it returns must come from what was
    // saved.
    CPVConfigMgr fresh;
    fresh.Load();
    auto back = fresh.GetSettingData();
    EXPECT_EQ(back->backuptinterval, 25);
    EXPECT_EQ(back->issavemeasureent, record->issavemeasureent);
}

// The dimension-scale box.

class DimScaleBoxTest : public SettingWndTest {};

TEST_F(DimScaleBoxTest, PickedAndEnteredLengthsBecomeTheStoredPair) {
    struct TCase {
        double picked;
        const wchar_t* typed;
        int num, den;
    };
    // The pair is the picked over the entered length, with the smaller side set to 1000: 250 over
    // 1000 is 1:4 and gives 1000 and 4000, 1000 over 250 gives 4000 and 1000. The typed 0.2 is
    // first raised to 1, so 250 over 1 gives 250000 and 1000.
    for (const auto& t : {TCase{250, L"1000", 1000, 4000}, TCase{1000, L"250", 4000, 1000},
                          TCase{1000, L"1000", 1000, 1000}, TCase{250, L"0.2", 250000, 1000}}) {
        WhenShown(kDimScaleClass, [&](HWND h) {
            TypeValue(h, L"dpDimScale", t.typed);
            ClickElement(h, L"btnOK");
        });
        EXPECT_EQ(CDimScaleSettingBox::Show(m_host->m_hWnd, record, t.picked), 1);
        EXPECT_EQ(record->measurescalenum, t.num) << t.picked;
        EXPECT_EQ(record->measurescaleden, t.den) << t.picked;
    }
}

TEST_F(DimScaleBoxTest, EnteredLengthsAreClamped) {
    WhenShown(kDimScaleClass, [&](HWND h) {
        TypeValue(h, L"dpDimScale", L"0.2");
        EXPECT_EQ(Text(h, L"stDimSacle"), L"1.0000");
        TypeValue(h, L"dpDimScale", L"");
        EXPECT_EQ(Text(h, L"stDimSacle"), L"1.0000");
        auto* box = dynamic_cast<CDimScaleSettingBox*>(np::app::testing::WindowObject(h));
        // The click opens the edit; the text is then put in without typing, and the click on the
        // title commits it as usual.
        ClickElement(h, L"dpDimScale");
        ::SetWindowTextW(dynamic_cast<CXEdit*>(FindElement(h, L"edDimScale"))->GetChildHwnd(), L"5e12");
        ClickElement(h, L"stWndTitle");
        td::PumpUntilIdle();
        // 5e12 reads as a number but is above the upper bound, so it is cut to 1e9.
        EXPECT_DOUBLE_EQ(box->EnteredLength, 1000000000.0);
        ClickElement(h, L"btnCancel");
    });
    // Set before Show, which is when the steps above run, so they see these values and Cancel has
    // something to preserve.
    record->measurescalenum = 1234;
    record->measurescaleden = 1000;
    EXPECT_EQ(CDimScaleSettingBox::Show(m_host->m_hWnd, record, 500), 2);
    EXPECT_EQ(record->measurescalenum, 1234) << "Cancel leaves both keys";
    EXPECT_EQ(record->measurescaleden, 1000);
}

TEST_F(DimScaleBoxTest, ZeroOrOverflowingLengthsAreRefusedWithAMessage) {
    record->measurescalenum = 1234;
    record->measurescaleden = 1000;
    // A picked length of 0 brings up the message instead of the box, so the steps wait for the
    // message's class; Show still returns 2.
    WhenShown(kMsgClass, [&](HWND h) { ClickElement(h, L"BtnOK"); });
    EXPECT_EQ(CDimScaleSettingBox::Show(m_host->m_hWnd, record, 0.0), 2);
    EXPECT_EQ(record->measurescalenum, 1234);
    int num = 0, den = 0;
    // 1e12 over 1 would need 1e15 as the first number, too large for an int. In the next line the
    // second number is the one that overflows: 1000 over 1e-9 is 1e12, again times 1000.
    EXPECT_FALSE(CDimScaleSettingBox::ScalePair(1e12, 1, num, den));
    EXPECT_FALSE(CDimScaleSettingBox::ScalePair(1e-9, 1000, num, den));
    EXPECT_TRUE(CDimScaleSettingBox::ScalePair(2.5, 1, num, den));
    // 2.5 over 1, times 1000.
    EXPECT_EQ(num, 2500);
    // A ratio too large for the stored integers: refused at OK, the box stays for another length.
    WhenShown(kDimScaleClass, [&](HWND h) {
        TypeValue(h, L"dpDimScale", L"1");
        // Must be set before OK is clicked: the message runs its own modal loop inside that click,
        // and nothing after it would run until the message is closed.
        CShellBox::OnNextModalRun([](HWND msg) { ClickElement(msg, L"BtnOK"); });
        ClickElement(h, L"btnOK");
        td::PumpUntilIdle();
        // A refusal at OK keeps the box open, so the test still has to cancel it; the stored pair
        // is the old one afterwards.
        EXPECT_TRUE(::IsWindowVisible(h));
        ClickElement(h, L"btnCancel");
    });
    EXPECT_EQ(CDimScaleSettingBox::Show(m_host->m_hWnd, record, 1e12), 2);
    EXPECT_EQ(record->measurescalenum, 1234);
    EXPECT_EQ(record->measurescaleden, 1000);
}

}  // namespace
}  // namespace np::controls::testing
