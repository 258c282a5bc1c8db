// The reference windows on the headless display over a stand-in view and real drawings: the attach
// window (nothing picked, a drawing in metres into one in millimetres, an unreadable drawing), the wait
// window (its closing delay, a minimised parent, the system close before the work), the load-fail hint
// (its place, following the main window, its link, keys) and the manager (its list of a host with a
// loaded, an unloaded and a missing reference, the remembered size, Esc, change path and its undo).

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "app/PVConfigMgr.h"
#include "app/StringHelpers.h"
#include "app/windows/ShellBox.h"
#include "kit/db/DbBlockReference.h"
#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbCircle.h"
#include "kit/db/DbXref.h"
#include "platform/win/TestDisplay.h"
#include "ui/controls/XStatic.h"
#include "ui/services/UITask.h"
#include "view/tests/TestCadView.h"
#include "viewer/panels/xref/AddCadXRefCfgWnd.h"
#include "viewer/panels/xref/CadXRefLoadFailHint.h"
#include "viewer/panels/xref/CadXRefMgeWnd.h"
#include "viewer/panels/xref/CadXRefOptWaitWnd.h"
#include "viewer/tests/ViewerTestSupport.h"

namespace {

namespace fs = std::filesystem;
namespace td = np::win::test;
using np::viewer::testing::FindElement;

// A window procedure is a plain function without captures, so the keys are kept in a static list.
// It outlives a single test, which is why SetUp clears it.
std::vector<std::pair<UINT, WPARAM>>& ViewKeys() {
    static std::vector<std::pair<UINT, WPARAM>> keys;
    return keys;
}

// Records key presses and swallows them; everything else takes the default handling. A test can
// thus see which keys a reference window passed on to the view.
LRESULT CALLBACK ViewProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_KEYDOWN) {
        ViewKeys().push_back({msg, wParam});
        return 0;
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// Plays the drawing view for the windows: it answers file picking from a prepared list and records
// what it is asked to do, so the tests check calls without opening the application's own dialogs.
class CXRefView : public editor_test::CTestView {
public:
    std::wstring filePath;
    std::vector<std::wstring> browseAnswers;
    int browses = 0;
    int managerAsks = 0;
    // One entry for each call, each holding that call's ids, so both the number of reports and
    // their content can be checked.
    std::vector<std::vector<OdDbObjectId>> changedIds;
    HWND window = nullptr;
    void OnEntitiesChangedById(std::vector<OdDbObjectId> ids) override { changedIds.push_back(ids); }
    struct TFinished {
        int kind;
        std::wstring path, title, hint;
    };
    std::vector<TFinished> finished;
    void ShowExportSuccessBox(int kind, const std::wstring& path, const std::wstring& title, const std::wstring& hint,
                              bool) override {
        finished.push_back({kind, path, title, hint});
    }
    std::wstring GetFilePath() override { return filePath; }
    std::wstring BrowseCadFiles() override {
        ++browses;
        // An empty answer stands for a cancelled file dialog. It is what a test gets when it
        // prepares nothing, or once the prepared answers are used up, since each is removed as it
        // is given.
        if (browseAnswers.empty()) {
            return L"";
        }
        std::wstring answer = browseAnswers.front();
        browseAnswers.erase(browseAnswers.begin());
        return answer;
    }
    // Only counts the request; no manager is opened from here.
    void ShowXRefMgeWnd() override { ++managerAsks; }
    // Returns the window made in SetUp, so keys sent on to the view arrive in ViewProc.
    HWND GetHwnd() override { return window; }
};

OdString Str(const fs::path& p) {
    return OdString(p.wstring().c_str());
}

// The units are written into the file because the attach window derives the proposed scale from
// them.
void WriteDrawing(const fs::path& file, OdDb::UnitsValue units) {
    OdDbDatabasePtr db = odDbCreateDatabase();
    db->setINSUNITS(units);
    OdDbCirclePtr c = OdDbCircle::createObject();
    c->setRadius(3);
    OdDbBlockTableRecord::cast(db->getModelSpaceId().openObject(OdDb::kForWrite))->appendOdDbEntity(c);
    ASSERT_EQ(db->writeFile(Str(file), OdDb::kDwg, OdDb::vAC32), eOk);
}

// A missing element, or one that is not a label, gives empty text, so a comparison fails with a
// message instead of a crash on a null pointer.
std::wstring LabelText(HWND box, const wchar_t* name) {
    auto* label = dynamic_cast<CXStatic*>(FindElement(box, name));
    return label ? label->GetText() : std::wstring();
}

// Gives each test a main window, a view with a real window for keys and an empty host drawing in
// millimetres. The reference windows are given a pointer to m_view, so they must be gone before
// the view is.
class XRefWindows : public np::viewer::testing::ViewerTest {
protected:
    void SetUp() override {
        ViewerTest::SetUp();
        // The windows' own delays (1 ms validation, 300 ms closing) run on the real clock here.
        td::UseTestClock(false);
        SetXRefViewLiveCheck(nullptr);
        CCadXRefMgeWnd::ForgetPosition();
        m_frame = ShowMainWindow();
        m_host = m_frame ? m_frame->m_hWnd : nullptr;
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof(wc);
        wc.lpfnWndProc = ViewProc;
        wc.lpszClassName = L"NpXRefTestView";
        // The class stays registered after the first test. Registering it again fails without
        // harm, since the window below is created from the existing class; the result is therefore
        // not checked.
        RegisterClassExW(&wc);
        m_view.window = CreateWindowExW(0, L"NpXRefTestView", nullptr, WS_POPUP, 200, 200, 600, 400, nullptr,
                                        nullptr, nullptr, nullptr);
        ViewKeys().clear();
        m_view.database = odDbCreateDatabase();
        m_view.database->setINSUNITS(OdDb::kUnitsMillimeters);
        m_view.filePath = (m_dir / "host.dwg").wstring();
        m_view.database->setFilename(Str(m_dir / "host.dwg"));
    }
    void TearDown() override {
        // The windows close first and the queue is drained, so that nothing pending reaches the
        // view once its window and database are gone.
        CCadXRefMgeWnd::Close();
        CCadXRefLoadFailHint::Close();
        td::PumpUntilIdle();
        if (m_view.window) {
            DestroyWindow(m_view.window);
        }
        // The database is let go before the base class takes down what it set up.
        m_view.database.release();
        ViewerTest::TearDown();
    }

    // A host with a loaded, an unloaded (its file there) and a missing reference, inserted once each.
    void AddThreeReferences() {
        WriteDrawing(m_dir / "a.dwg", OdDb::kUnitsMillimeters);
        WriteDrawing(m_dir / "b.dwg", OdDb::kUnitsMillimeters);
        OdDbDatabase* db = m_view.database.get();
        // No overlay flag is passed, so all three are attachments; the manager test expects that
        // word in the type column.
        for (const auto& [name, path] : {std::pair{L"loaded", L".\\a.dwg"}, std::pair{L"unloaded", L".\\b.dwg"},
                                         std::pair{L"missing", L".\\gone.dwg"}}) {
            const OdDbObjectId id = odDbAttachXref(db, name, path);
            OdDbBlockReferencePtr ref = OdDbBlockReference::createObject();
            ref->setBlockTableRecord(id);
            OdDbBlockTableRecord::cast(db->getModelSpaceId().openObject(OdDb::kForWrite))->appendOdDbEntity(ref);
        }
        odDbResolveAllXrefs(db);
        // Done after resolving, which would otherwise load it along with the first one.
        odDbUnloadXref(db, db->symbolIdByName(OdDbField::kBlockTable, L"unloaded"));
    }

    // The manager fills its list after it is shown, so this pumps messages until rows arrive, for
    // at most 3000 ms. When none are expected the condition stays false and the short wait of 100
    // ms runs out, giving unwanted rows time to appear.
    CCadXRefMgeWnd* ShowManager(bool expectReferences = true) {
        CCadXRefMgeWnd* manager = CCadXRefMgeWnd::Show(m_host, &m_view);
        // An ASSERT cannot be used in a function that returns a value, so the pointer is also
        // checked in the tests.
        EXPECT_NE(manager, nullptr);
        td::PumpUntil([&] { return manager && expectReferences && !manager->References().empty(); },
                      expectReferences ? 3000 : 100);
        td::PumpUntilIdle();
        return manager;
    }

    CPVMainFrame* m_frame = nullptr;
    HWND m_host = nullptr;
    CXRefView m_view;
};

TEST_F(XRefWindows, AttachWithNoFilePickedShowsNoWindow) {
    // With no prepared answer the file dialog counts as cancelled, and Show returns before making
    // a window; the class name lookup confirms that none is left.
    EXPECT_EQ(CAddCadXRefCfgWnd::Show(m_host, &m_view), nullptr);
    EXPECT_EQ(m_view.browses, 1);
    EXPECT_EQ(FindWindowW(L"QZQJ_AddCadXRefCfgWnd_Cls", nullptr), nullptr);
}

TEST_F(XRefWindows, AttachReadsTheDrawingAndScalesItsUnitsIntoTheHost) {
    fs::create_directories(m_dir / "x");
    WriteDrawing(m_dir / "x" / "r.dwg", OdDb::kUnitsMeters);
    m_view.browseAnswers = {(m_dir / "x" / "r.dwg").wstring()};
    bool validated = false;
    std::wstring unit;
    // Show does not return until its window closes, so everything done to the open window is set
    // up beforehand and runs inside the call.
    CShellBox::OnNextModalRun([&](HWND box) {
        // The drawing is read after the window appears. Reading the fields before it is validated
        // would miss the unit and the scale that come from the file.
        td::PumpUntil([] { return CAddCadXRefCfgWnd::Current() && CAddCadXRefCfgWnd::Current()->IsValidated(); },
                      5000);
        CAddCadXRefCfgWnd* wnd = CAddCadXRefCfgWnd::Current();
        validated = wnd && wnd->IsValidated();
        unit = wnd && wnd->Field(L"dpBlockUnit") ? wnd->Field(L"dpBlockUnit")->TextValue : L"";
        if (auto* ok = dynamic_cast<CXButton*>(FindElement(box, L"btnOK"))) {
            // Accepting the window is what lets Show return with a filled record.
            ok->OnClick();
        }
    });
    std::shared_ptr<TQZAddCadXRefParam> record = CAddCadXRefCfgWnd::Show(m_host, &m_view);
    EXPECT_TRUE(validated);
    EXPECT_EQ(unit, L"米");
    ASSERT_NE(record, nullptr);
    // One metre is 1000 mm and the host is in millimetres: 1 * 1000 / 1 = 1000 on each axis.
    EXPECT_DOUBLE_EQ(record->scaleX, 1000.0);
    EXPECT_DOUBLE_EQ(record->scaleY, 1000.0);
    EXPECT_DOUBLE_EQ(record->scaleZ, 1000.0);
    EXPECT_EQ(record->name, L"r");
    // The path is stored relative to the host without the test choosing so; this is the window's
    // starting choice.
    EXPECT_EQ(record->path, L".\\x\\r.dwg");
    EXPECT_EQ(record->isAttachment, 1);
    // The insertion point and the rotation are held by pointer, so each is checked before it is
    // read.
    ASSERT_NE(record->insertPoint, nullptr);
    EXPECT_EQ(*record->insertPoint, OdGePoint3d(0, 0, 0));
    ASSERT_NE(record->rotation, nullptr);
    EXPECT_DOUBLE_EQ(*record->rotation, 0.0);
}

TEST_F(XRefWindows, SameScaleGivesXToAllThreeAndAnEmptiedScaleCountsItsMinimum) {
    WriteDrawing(m_dir / "same.dwg", OdDb::kUnitsMillimeters);
    const struct {
        bool emptied;
        double expected;
    } cases[] = {{false, 2.5}, {true, 0.01}};
    for (const auto& c : cases) {
        // Each answer is used once, so every pass prepares its own.
        m_view.browseAnswers = {(m_dir / "same.dwg").wstring()};
        CShellBox::OnNextModalRun([&](HWND box) {
            td::PumpUntil(
                [] { return CAddCadXRefCfgWnd::Current() && CAddCadXRefCfgWnd::Current()->IsValidated(); }, 5000);
            CAddCadXRefCfgWnd* wnd = CAddCadXRefCfgWnd::Current();
            ASSERT_NE(wnd, nullptr);
            ASSERT_TRUE(wnd->Check(L"ckSameScale")->CheckValue == kChecked);
            wnd->Field(L"dpScaleX")->SetRealValue(2.5);
            // Y is given a different value on purpose: with the same scale ticked it must be
            // ignored and X used for all three axes.
            wnd->Field(L"dpScaleY")->SetRealValue(7.0);
            if (c.emptied) {
                // Empties the value after it was set. The record then gets 0.01, the smallest
                // scale, and neither 2.5 nor zero.
                wnd->Field(L"dpScaleX")->RealValue.reset();
            }
            if (auto* ok = dynamic_cast<CXButton*>(FindElement(box, L"btnOK"))) {
                ok->OnClick();
            }
        });
        std::shared_ptr<TQZAddCadXRefParam> record = CAddCadXRefCfgWnd::Show(m_host, &m_view);
        ASSERT_NE(record, nullptr);
        EXPECT_DOUBLE_EQ(record->scaleX, c.expected);
        EXPECT_DOUBLE_EQ(record->scaleY, c.expected);
        EXPECT_DOUBLE_EQ(record->scaleZ, c.expected);
    }
}

TEST_F(XRefWindows, AnUnreadableDrawingShowsTheOpenFailureThenRefusesOK) {
    std::ofstream(m_dir / "broken.dwg") << "not a drawing at all";
    m_view.browseAnswers = {(m_dir / "broken.dwg").wstring()};
    std::vector<std::wstring> titles;
    // Notes the title of a message box and accepts it. The box's button is BtnOK, while the attach
    // window's own is btnOK, so the two lookups differ in case.
    auto answer = [&titles](HWND box) {
        titles.push_back(LabelText(box, L"stTitle"));
        if (auto* ok = dynamic_cast<CXButton*>(FindElement(box, L"BtnOK"))) {
            ok->OnClick();
        }
    };
    CShellBox::OnNextModalRun([&](HWND box) {
        // The failure box comes from inside the window once it has tried to read the drawing.
        CShellBox::OnNextModalRun(answer);
        // Waits until the first box has been answered before arming the next answer, so the two
        // titles arrive in the order checked below.
        td::PumpUntil([&] { return !titles.empty(); }, 5000);
        // Armed before OK is pressed, because the refusal box opens inside that click and would
        // otherwise wait for an answer.
        CShellBox::OnNextModalRun(answer);
        if (auto* ok = dynamic_cast<CXButton*>(FindElement(box, L"btnOK"))) {
            ok->OnClick();
        }
    });
    // No record comes back for a drawing that was never validated.
    EXPECT_EQ(CAddCadXRefCfgWnd::Show(m_host, &m_view), nullptr);
    ASSERT_EQ(titles.size(), 2u);
    EXPECT_EQ(titles[0], L"打开图纸失败");
    EXPECT_EQ(titles[1], L"图纸未验证通过");
}

TEST_F(XRefWindows, WaitWindowStaysItsDelayAndWidensForItsText) {
    const std::wstring text = L"重新加载参照并刷新视图中，这是一段比较长的说明文字...";
    bool ran = false;
    int width = 0;
    const auto start = std::chrono::steady_clock::now();
    std::chrono::steady_clock::time_point workDone;
    // The last argument is the time the window stays after the work, in milliseconds. The result 1
    // means the work was run.
    const int result = CCadXRefOptWaitWnd::ShowAndRun(
        m_host, text,
        [&] {
            ran = true;
            workDone = std::chrono::steady_clock::now();
            // The window exists only while ShowAndRun is running, so its size has to be measured
            // from inside the work.
            CCadXRefOptWaitWnd* wnd = CCadXRefOptWaitWnd::Current();
            RECT r{};
            GetWindowRect(wnd->m_hWnd, &r);
            width = r.right - r.left;
            EXPECT_EQ(r.bottom - r.top, 40);
            // The width follows the label: its width plus 40. This text is long enough to take the
            // window past 200.
            EXPECT_EQ(width, wnd->Label()->GetWidth() + 40);
        },
        300);
    const auto end = std::chrono::steady_clock::now();
    EXPECT_EQ(result, 1);
    EXPECT_TRUE(ran);
    EXPECT_GT(width, 200);
    // Measured from the end of the work, not from the start of the call. The limit is 290 and not
    // 300 to allow for timer rounding.
    EXPECT_GE(std::chrono::duration_cast<std::chrono::milliseconds>(end - workDone).count(), 290);
    EXPECT_GE(end, start);
    EXPECT_EQ(CCadXRefOptWaitWnd::Current(), nullptr);
}

TEST_F(XRefWindows, WaitWindowRunsOverAMinimisedParentAndDropsWorkWhenClosedFirst) {
    ShowWindow(m_host, SW_MINIMIZE);
    // A value that is not null, so that the null found below proves the work ran and read the real
    // owner.
    HWND owner = reinterpret_cast<HWND>(1);
    EXPECT_EQ(CCadXRefOptWaitWnd::ShowAndRun(
                  m_host, L"绑定所有参照并另存中...",
                  [&] { owner = GetWindow(CCadXRefOptWaitWnd::Current()->m_hWnd, GW_OWNER); }, 1),
              1);
    // Windows hides owned windows while their owner is minimised, so over a minimised parent the
    // wait window is created without one.
    EXPECT_EQ(owner, nullptr);
    ShowWindow(m_host, SW_RESTORE);

    bool ran = false;
    // Queued before the call, so it runs in the wait window's own message loop, when the window
    // already exists but its work has not started.
    PostUITask([] {
        if (CCadXRefOptWaitWnd* wnd = CCadXRefOptWaitWnd::Current()) {
            SendMessageW(wnd->m_hWnd, WM_SYSCOMMAND, SC_CLOSE, 0);
        }
    });
    // The result 2 tells the caller that the window was closed first and the work was dropped.
    EXPECT_EQ(CCadXRefOptWaitWnd::ShowAndRun(m_host, L"重新加载参照并刷新视图中...", [&] { ran = true; }, 300), 2);
    // Drains the queue so that work left behind by mistake would still run and be caught.
    td::PumpUntilIdle();
    EXPECT_FALSE(ran);
}

TEST_F(XRefWindows, HintSitsAtTheRightFollowsTheMainWindowAndItsLinkOpensTheManager) {
    // The last argument is the distance from the top of the main window; the gap of 8 at the right
    // is the hint's own.
    CCadXRefLoadFailHint* hint = CCadXRefLoadFailHint::Show(m_host, &m_view, 30);
    ASSERT_NE(hint, nullptr);
    RECT host{}, own{};
    GetWindowRect(m_host, &host);
    GetWindowRect(hint->m_hWnd, &own);
    EXPECT_EQ(own.right, host.right - 8);
    EXPECT_EQ(own.top, host.top + 30);
    EXPECT_EQ(own.right - own.left, 232);
    EXPECT_EQ(own.bottom - own.top, 48);
    // Hands over a rectangle directly instead of moving the main window. The right edge becomes
    // 1100 - 8 = 1092 and the top 50 + 30 = 80, so both distances are kept.
    hint->OnFollowMainFrame(RECT{100, 50, 1100, 750});
    GetWindowRect(hint->m_hWnd, &own);
    EXPECT_EQ(own.right, 1100 - 8);
    EXPECT_EQ(own.top, 50 + 30);

    // The hint must not keep the keyboard from the drawing, so Esc pressed in it is passed to the
    // view.
    SendMessageW(hint->m_hWnd, WM_KEYDOWN, VK_ESCAPE, 0);
    td::PumpUntilIdle();
    ASSERT_EQ(ViewKeys().size(), 1u);
    EXPECT_EQ(ViewKeys()[0].second, WPARAM(VK_ESCAPE));

    // Showing it again replaces the first one.
    CCadXRefLoadFailHint* again = CCadXRefLoadFailHint::Show(m_host, &m_view, 30);
    ASSERT_NE(again, nullptr);
    // From here on the first pointer is no longer used, as the second call replaced that hint.
    EXPECT_EQ(CCadXRefLoadFailHint::Current(), again);
    td::PumpUntilIdle();
    // The click is delivered as the control event the label would send. It asks the view for the
    // manager, and the hint then closes itself.
    again->OnControlEvent(kLabelClick, static_cast<CXElement*>(again->Link()), 0);
    td::PumpUntilIdle();
    EXPECT_EQ(m_view.managerAsks, 1);
    EXPECT_EQ(CCadXRefLoadFailHint::Current(), nullptr);
}

TEST_F(XRefWindows, ManagerListsTheReferencesWithTheirWordsAndSizes) {
    AddThreeReferences();
    CCadXRefMgeWnd* manager = ShowManager();
    ASSERT_NE(manager, nullptr);
    ASSERT_EQ(manager->References().size(), 3u);
    // The first row is selected as soon as the list is filled.
    EXPECT_EQ(manager->CurrentRow(), 0);
    CCXRefList* list = manager->List();
    ASSERT_EQ(list->Rows().size(), 3u);
    const wchar_t* words[] = {L"已加载", L"已卸载", L"未找到"};
    for (int i = 0; i < 3; ++i) {
        // Row elements are made by the list itself, so a row is checked for null before its cells
        // are read.
        CCXRefListItem* row = list->BuiltRow(i);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->CellLabel(1)->GetText(), words[i]);
        EXPECT_EQ(row->IsSelected(), i == 0);
    }
    EXPECT_EQ(list->BuiltRow(0)->CellLabel(2)->GetText(), FormatFileSize(fs::file_size(m_dir / "a.dwg")));
    EXPECT_EQ(list->BuiltRow(2)->CellLabel(2), nullptr);  // no file, no size
    EXPECT_EQ(list->BuiltRow(1)->CellLabel(3)->GetText(), L"附着");
    EXPECT_NE(list->BuiltRow(0)->BadgeFile().find(L"badge_success"), std::wstring::npos);
    EXPECT_NE(list->BuiltRow(2)->BadgeFile().find(L"badge_warning"), std::wstring::npos);
    // The desired height covers all rows at 28 each, here 84, whatever the height of the window.
    EXPECT_EQ(list->GetDesiredSize().cy, 3 * 28);

    // Selecting a row has to clear the earlier one in the list and move the manager's current row
    // along with it.
    manager->OnRowEvent(2, XRefItemSelect);
    EXPECT_FALSE(list->BuiltRow(0)->IsSelected());
    EXPECT_TRUE(list->BuiltRow(2)->IsSelected());
    EXPECT_EQ(manager->CurrentRow(), 2);

    // Esc goes on to the view; other keys stay.
    SendMessageW(manager->m_hWnd, WM_KEYDOWN, 'A', 0);
    SendMessageW(manager->m_hWnd, WM_KEYDOWN, VK_ESCAPE, 0);
    td::PumpUntilIdle();
    ASSERT_EQ(ViewKeys().size(), 1u);
    EXPECT_EQ(ViewKeys()[0].second, WPARAM(VK_ESCAPE));
}

TEST_F(XRefWindows, ManagerResetsARememberedSizeSmallerThanItsSkin) {
    CPVConfigMgr* config = CPVConfigMgr::GetInstance();
    // Stored before the manager is shown, since it reads the remembered size while opening.
    config->xrefwndwidth = 900;
    config->xrefwndheight = 200;
    CCadXRefMgeWnd* manager = ShowManager(false);
    ASSERT_NE(manager, nullptr);
    EXPECT_TRUE(manager->References().empty());
    // With no references there is no current row, which is -1 and not 0.
    EXPECT_EQ(manager->CurrentRow(), -1);
    // The corrected size is written back to the settings as well as used for the window, so the
    // next opening starts from it.
    EXPECT_EQ(config->xrefwndwidth, manager->NaturalSize().cx);
    EXPECT_EQ(config->xrefwndheight, manager->NaturalSize().cy);
    RECT own{};
    GetWindowRect(manager->m_hWnd, &own);
    EXPECT_EQ(own.right - own.left, manager->NaturalSize().cx);
    EXPECT_EQ(manager->List()->GetChildCount(), 0u);
}

TEST_F(XRefWindows, ChangePathLoadsTheReferenceAgainAndOneUndoTakesItBack) {
    AddThreeReferences();
    WriteDrawing(m_dir / "found.dwg", OdDb::kUnitsMillimeters);
    CCadXRefMgeWnd* manager = ShowManager();
    ASSERT_NE(manager, nullptr);
    m_view.browseAnswers = {(m_dir / "found.dwg").wstring()};
    // Showing the manager may already have redrawn the view, so only an increase from here counts.
    const int invalidates = m_view.modelInvalidates;
    manager->OnRowEvent(2, XRefItemChangePath);
    // The reload does not finish inside the row event, so messages are pumped until the row shows
    // the loaded status.
    td::PumpUntil([&] { return manager->References()[2]->status == 1; }, 5000);
    td::PumpUntilIdle();
    EXPECT_EQ(manager->References()[2]->status, 1);
    EXPECT_EQ(manager->References()[2]->path, L".\\found.dwg");
    EXPECT_EQ(manager->References()[2]->fileSize, fs::file_size(m_dir / "found.dwg"));
    EXPECT_GT(m_view.modelInvalidates, invalidates);
    // Counted as an edit of the drawing, with the reference that shows the block.
    ASSERT_EQ(m_view.changedIds.size(), 1u);
    // Each block was inserted once, so exactly one block reference is reported as changed.
    EXPECT_EQ(m_view.changedIds[0].size(), 1u);
    CCXRefListItem* row = manager->List()->BuiltRow(2);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->CellLabel(1)->GetText(), L"已加载");
    EXPECT_EQ(row->CellLabel(4)->GetText(), L".\\found.dwg");

    ASSERT_TRUE(m_view.database->hasUndo());
    // One undo must restore the path and the status together, although the change also reloaded
    // the file.
    m_view.database->undo();
    OdDbBlockTableRecordPtr missing = OdDbBlockTableRecord::cast(
        m_view.database->symbolIdByName(OdDbField::kBlockTable, L"missing").openObject());
    EXPECT_EQ(missing->pathName(), OdString(L".\\gone.dwg"));
    EXPECT_EQ(missing->xrefStatus(), OdDb::kXrfFileNotFound);

    // No file chosen: nothing changes.
    manager->OnRowEvent(0, XRefItemChangePath);
    td::PumpUntilIdle();
    EXPECT_EQ(manager->References()[0]->path, L".\\a.dwg");
}

// The boxes the next modal runs show, answered with their OK: (title, text) of each.
std::shared_ptr<std::vector<std::pair<std::wstring, std::wstring>>> AnswerBoxes(int count) {
    // Shared with the handlers, which each hold their own copy of the pointer, so the list stays
    // valid for as long as one of them is waiting.
    auto seen = std::make_shared<std::vector<std::pair<std::wstring, std::wstring>>>();
    for (int i = 0; i < count; ++i) {
        CShellBox::OnNextModalRun([seen](HWND box) {
            seen->push_back({LabelText(box, L"stTitle"), LabelText(box, L"stText")});
            auto* ok = dynamic_cast<CXButton*>(FindElement(box, L"BtnOK"));
            // The boxes do not all spell the button's name alike, so the second spelling is tried
            // when the first finds nothing.
            if (!ok) {
                ok = dynamic_cast<CXButton*>(FindElement(box, L"btnOK"));
            }
            if (ok) {
                ok->OnClick();
            }
        });
    }
    return seen;
}

TEST_F(XRefWindows, BindAllWritesTheCopyAndReportsTheReferenceThatFailed) {
    AddThreeReferences();
    CCadXRefMgeWnd* manager = ShowManager();
    ASSERT_NE(manager, nullptr);
    std::wstring proposed;
    const fs::path out = m_dir / "bound.dwg";
    // Stands in for the save dialog: keeps the proposed name and answers with a fixed path. It
    // captures locals by reference, so it is removed again before they go out of scope.
    SetXRefBindAllSaveDialog([&](HWND, const std::wstring&, const std::wstring& name, int*) {
        proposed = name;
        return out.wstring();
    });
    manager->BindAllAndSaveAs();
    td::PumpUntil([&] { return !m_view.finished.empty(); }, 5000);
    SetXRefBindAllSaveDialog(nullptr);
    // The date in the name is the current one, so only the beginning and the length are compared:
    // five characters for host_ and ten for the date.
    EXPECT_EQ(proposed.rfind(L"host_", 0), 0u) << proposed;
    EXPECT_EQ(proposed.size(), std::wstring(L"host_2024-03-07").size());
    ASSERT_TRUE(fs::exists(out));
    ASSERT_EQ(m_view.finished.size(), 1u);
    EXPECT_EQ(m_view.finished[0].kind, 3);
    EXPECT_EQ(m_view.finished[0].path, out.wstring());
    EXPECT_EQ(m_view.finished[0].title, L"绑定所有参照");
    // One reference could not be bound, and the message for a partly successful run carries that
    // count.
    EXPECT_EQ(m_view.finished[0].hint, L"绑定部分参照成功，有1个参照绑定失败。");
    // The drawing and the list are as they were.
    EXPECT_EQ(manager->References()[0]->status, 1);
    EXPECT_EQ(manager->References()[1]->status, 2);
}

TEST_F(XRefWindows, BindAllWithNothingBoundShowsTheFailureAndWritesNothing) {
    OdDbDatabase* db = m_view.database.get();
    // The only reference points to a file that does not exist, so there is nothing to bind. It is
    // attached and resolved but not inserted in model space.
    odDbResolveXref(db, odDbAttachXref(db, L"gone", L".\\gone.dwg"));
    CCadXRefMgeWnd* manager = ShowManager();
    ASSERT_NE(manager, nullptr);
    const fs::path out = m_dir / "none.dwg";
    SetXRefBindAllSaveDialog([&](HWND, const std::wstring&, const std::wstring&, int*) { return out.wstring(); });
    // Armed before the call, as the failure box runs its own message loop and needs an answer to
    // return.
    auto boxes = AnswerBoxes(1);
    manager->BindAllAndSaveAs();
    td::PumpUntilIdle();
    SetXRefBindAllSaveDialog(nullptr);
    EXPECT_FALSE(fs::exists(out));
    ASSERT_EQ(boxes->size(), 1u);
    EXPECT_EQ((*boxes)[0].first, L"绑定所有参照失败");
    EXPECT_EQ((*boxes)[0].second, L"绑定所有参照并另存为失败，请关闭此图纸并重新打开然后再试。");
    // The success box must not follow the failure.
    EXPECT_TRUE(m_view.finished.empty());
}

TEST_F(XRefWindows, SaveAsWithoutReferencesAsksFirstAndReportsAFailedWrite) {
    CCadXRefMgeWnd* manager = ShowManager(false);
    ASSERT_NE(manager, nullptr);
    // A folder that is not there: the write fails.
    const fs::path out = m_dir / "no-such-folder" / "copy.dwg";
    SetXRefBindAllSaveDialog([&](HWND, const std::wstring&, const std::wstring&, int*) { return out.wstring(); });
    // Two boxes in a fixed order: first the one saying that the drawing has no references, then,
    // once that is accepted, the failed write.
    auto boxes = AnswerBoxes(2);
    manager->BindAllAndSaveAs();
    td::PumpUntilIdle();
    ASSERT_EQ(boxes->size(), 2u);
    EXPECT_EQ((*boxes)[0].first, L"无外部参照");
    EXPECT_EQ((*boxes)[1].first, L"另存为失败");
    EXPECT_FALSE(fs::exists(out));

    // Written when it can be, with no box.
    const fs::path good = m_dir / "copy.dwg";
    SetXRefBindAllSaveDialog([&](HWND, const std::wstring&, const std::wstring&, int*) { return good.wstring(); });
    boxes = AnswerBoxes(1);
    manager->BindAllAndSaveAs();
    td::PumpUntilIdle();
    SetXRefBindAllSaveDialog(nullptr);
    // The single box is the one about the missing references; the successful write adds none of
    // its own.
    EXPECT_EQ(boxes->size(), 1u);
    EXPECT_TRUE(fs::exists(good));
    // A plain copy is not announced with the success box that a bound copy gets.
    EXPECT_TRUE(m_view.finished.empty());
}

}  // namespace
