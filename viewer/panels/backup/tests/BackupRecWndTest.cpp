// The backup records window over a hand-made index: which drawings and copies it lists for the days
// shown, the days control with its buttons and typed values, the keys it ignores and the close command,
// the restore of a double-clicked copy beside its drawing (never over the user's own file unasked), the
// link to the backup settings, and its look at 100 and 150 percent.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/PVConfigMgr.h"
#include "app/PathHelpers.h"
#include "app/StringHelpers.h"
#include "controls/SettingWnd.h"
#include "platform/core/FileSystem.h"
#include "platform/win/WindowImpl.h"
#include "ui/controls/XEdit.h"
#include "ui/controls/tests/ControlPictures.h"
#include "view/CadDoc.h"
#include "view/ViewHostWindows.h"
#include "viewer/docframe/DocMainMenu.h"
#include "viewer/docframe/DocMenuBar.h"
#include "viewer/home/PVHomePage.h"
#include "viewer/panels/backup/BackupRecWnd.h"
#include "viewer/panels/backup/CadDocBackupMge.h"
#include "viewer/tests/ViewerTestSupport.h"

namespace fs = std::filesystem;
using namespace np::viewer::testing;

namespace {

// Backup times are held in milliseconds: 24 * 60 * 60 * 1000 for a day and 60 * 60 * 1000 for an
// hour.
constexpr std::uint64_t kDay = 86400000ULL;
constexpr std::uint64_t kHour = 3600000ULL;

// Asked anew on each use, because the current window is null once its modal loop has ended; the
// tests rely on that to see that it is gone.
CBackupRecWnd* Wnd() {
    return CBackupRecWnd::Current();
}

std::string Narrow(const std::wstring& text) {
    return WideToUtf8(text);
}

// Each test gets its own backup manager, a main window, the folders "work" and "Backup" under
// m_dir, and a limit of seven days. Copies go straight into the manager's index, so no timer has
// to fire to make them.
class BackupRecWndTest : public ViewerTest {
protected:
    void SetUp() override {
        ViewerTest::SetUp();
        // The manager is one instance for the whole process. Destroying it here makes the next
        // GetInstance build a new one, so no copies held in memory by an earlier test show up in
        // this one.
        CCadDocBackupMge::DestroyInstance();
        m_frame = ShowMainWindow();
        SYSTEMTIME now{};
        GetLocalTime(&now);
        // Local midnight of today is the zero point for AddCopy, so a copy's age in days does not
        // depend on the hour at which the tests run.
        m_midnight = BackupMidnightOf(now);
        fs::create_directories(m_dir / "work");
        fs::create_directories(m_dir / "Backup");
        SetSettingDays(7);
    }
    void TearDown() override {
        CCadDocBackupMge::DestroyInstance();
        ViewerTest::TearDown();
    }
    void SetSettingDays(int days) {
        CPVConfigMgr* config = CPVConfigMgr::GetInstance();
        // The stored settings are replaced as a whole object. Working on a copy changes
        // backupmaxday alone and leaves the other settings as they were.
        auto settings = std::make_shared<TPVSettingData>(*config->GetSettingData());
        settings->backupmaxday = days;
        config->SetSettingData(settings);
    }
    // A copy of the drawing made `daysAgo` days before today's midnight plus `hours`, written as a file
    // of `bytes` bytes (or as the sample drawing when bytes is 0).
    std::wstring AddCopy(const std::wstring& drawing, const std::string& name, int daysAgo, int hours,
                         int bytes = 100) {
        // For example daysAgo 3 and hours 9 give midnight - 259200000 + 32400000, which is 09:00
        // three days ago. With daysAgo 0 the hours count forward from today's midnight, so the
        // time may still lie ahead of the clock.
        return AddCopyAt(drawing, name,
                         m_midnight - static_cast<std::uint64_t>(daysAgo) * kDay + hours * kHour, bytes);
    }
    std::wstring AddCopyAt(const std::wstring& drawing, const std::string& name, std::uint64_t time,
                           int bytes) {
        const fs::path file = m_dir / "Backup" / name;
        if (bytes > 0) {
            // The stream is a temporary and closes at the end of this statement, so the file has
            // its full size before the index hears of it.
            std::ofstream(file, std::ios::binary) << std::string(static_cast<size_t>(bytes), 'x');
        } else {
            // A real drawing is needed where the test opens the restored copy; the filler bytes
            // above serve only for the lists and the size column.
            fs::copy_file(Sample(), file, fs::copy_options::overwrite_existing);
        }
        // The 20 is the number of copies the index keeps for one drawing. No test here adds more
        // than three to a drawing, so none is dropped for the count.
        CCadDocBackupMge::GetInstance()->GetIndex()->AddBackup(drawing, Utf8ToWide(file.string()), time, 20);
        return Utf8ToWide(file.string());
    }
    // Only builds the path. The drawing itself need not exist for the window to list its copies,
    // and most tests here never create it.
    std::wstring Drawing(const std::string& name) const {
        return Utf8ToWide((m_dir / "work" / name).string());
    }
    // Runs the window with the action inside its modal loop; the action ends it (or the test fails).
    void RunWindow(std::function<void(CBackupRecWnd*)> action) {
        bool ran = false;
        // The hook has to be set before Show, which does not return until the window has ended.
        // Everything a test does with the open window therefore happens inside this callback.
        CShellBox::OnNextModalRun([&](HWND box) {
            td::PumpUntilIdle();
            ran = true;
            CBackupRecWnd* wnd = Wnd();
            EXPECT_NE(wnd, nullptr);
            if (wnd) {
                EXPECT_EQ(wnd->m_hWnd, box);
                action(wnd);
            }
            // An action may have ended the window itself, hence both checks. If it is still open
            // it must be closed here, or Show would never return. The command is posted, not sent,
            // so that this callback finishes first and the modal loop handles the close.
            if (IsWindow(box) && Wnd()) {
                PostMessageW(box, WM_SYSCOMMAND, SC_CLOSE, 0);
            }
        });
        CBackupRecWnd::Show(m_frame->m_hWnd);
        // Without this check a window that never opened would let a test pass, since all
        // expectations of the action would be skipped.
        EXPECT_TRUE(ran);
        EXPECT_EQ(Wnd(), nullptr);
    }
    static std::vector<std::wstring> Names(const std::vector<std::wstring>& paths) {
        std::vector<std::wstring> out;
        for (const auto& p : paths) {
            // Without a slash find_last_of gives npos, and npos + 1 wraps to 0, so the whole text
            // is kept.
            out.push_back(p.substr(p.find_last_of(L'/') + 1));
        }
        return out;
    }
    static std::vector<std::wstring> Names(const std::vector<CadDocBackupItemPtr>& items) {
        std::vector<std::wstring> out;
        for (const auto& i : items) {
            out.push_back(i->path.substr(i->path.find_last_of(L'/') + 1));
        }
        return out;
    }

    CPVMainFrame* m_frame = nullptr;
    std::uint64_t m_midnight = 0;
};

TEST_F(BackupRecWndTest, ListsTheDrawingsWithCopiesInTheDaysShownNewestFirst) {
    const std::wstring plan = Drawing("plan.dwg");
    const std::wstring other = Drawing("other.dxf");
    const std::wstring old = Drawing("old.dwg");
    AddCopy(plan, "plan_3.dwg", 3, 9, 2048);
    AddCopy(plan, "plan_today.dwg", 0, 10, 100);
    AddCopy(other, "other_1.dxf", 1, 8, 10);
    // Ten days back is outside the seven shown. As this is its only copy, old.dwg must be missing
    // from the drawings, not listed with an empty set of copies.
    AddCopy(old, "old_10.dwg", 10, 8);
    RunWindow([&](CBackupRecWnd* wnd) {
        EXPECT_EQ(wnd->ShowDays(), 7);
        EXPECT_EQ(
            Narrow(wnd->Control(L"stShowDay") ? dynamic_cast<CXStatic*>(wnd->Control(L"stShowDay"))->GetText()
                                              : L""),
            "7");
        // plan.dwg leads because its newest copy is from today, while that of other.dxf is from
        // yesterday.
        EXPECT_EQ(Names(wnd->Drawings()), (std::vector<std::wstring>{L"plan.dwg", L"other.dxf"}));
        // Nothing has been clicked yet: the window itself selects the first drawing and its newest
        // copy.
        EXPECT_EQ(wnd->SelectedDrawing(), 0);
        EXPECT_EQ(Names(wnd->Backups()), (std::vector<std::wstring>{L"plan_today.dwg", L"plan_3.dwg"}));
        EXPECT_EQ(wnd->SelectedBackup(), 0);
        EXPECT_FALSE(wnd->Control(L"dpEmpty")->IsVisible());
        EXPECT_TRUE(wnd->Control(L"dpMainDocListRegion")->IsVisible());
        EXPECT_TRUE(wnd->Control(L"btnRestore")->IsEnabled());

        // The rows: sizes at 100 %, the file name, the time and the size of each copy.
        CBMainDocListItem* first = wnd->DrawingRow(0);
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(first->Text(), L"plan.dwg");
        EXPECT_EQ(first->GetWidth(), 158);
        EXPECT_EQ(first->GetHeight(), 32);
        EXPECT_TRUE(first->IsSelected());
        CBBackupDocListItem* copy = wnd->BackupRow(1);
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->GetWidth(), 362);
        EXPECT_EQ(copy->GetHeight(), 32);
        EXPECT_EQ(copy->ColumnText(0), L"plan_3.dwg");
        // The date is worked out from the same time that AddCopy stored, so it is right across the
        // end of a month or year. The time of day is fixed by the 9 hours passed above.
        const SYSTEMTIME st = SystemTimeOfBackup(m_midnight - 3 * kDay + 9 * kHour);
        wchar_t expected[64];
        std::swprintf(expected, 64, L"%04d/%02d/%02d 09:00:00", st.wYear, st.wMonth, st.wDay);
        EXPECT_EQ(copy->ColumnText(1), expected);
        // AddBackup is given no size, so the column has to come from the file, which has 2048
        // bytes. The expected text uses the same formatter, so the check is on the number of bytes
        // and not on the wording.
        EXPECT_EQ(copy->ColumnText(2), FormatFileSize(2048));
        EXPECT_EQ(wnd->BackupRow(0)->ColumnText(2), FormatFileSize(100));

        // Another drawing picked: its copies, the first selected; the earlier row no longer is.
        ClickFrame(wnd->m_hWnd, wnd->DrawingRow(1)->Button());
        // The click has to be worked off before the lists are read, or they would still show the
        // drawing picked before.
        td::PumpUntilIdle();
        EXPECT_EQ(wnd->SelectedDrawing(), 1);
        EXPECT_FALSE(wnd->DrawingRow(0)->IsSelected());
        EXPECT_EQ(Names(wnd->Backups()), (std::vector<std::wstring>{L"other_1.dxf"}));
        // Picking a copy moves the selection.
        ClickFrame(wnd->m_hWnd, wnd->DrawingRow(0)->Button());
        td::PumpUntilIdle();
        ClickFrame(wnd->m_hWnd, wnd->BackupRow(1)->Button());
        td::PumpUntilIdle();
        EXPECT_EQ(wnd->SelectedBackup(), 1);
        EXPECT_FALSE(wnd->BackupRow(0)->IsSelected());
        EXPECT_TRUE(wnd->BackupRow(1)->IsSelected());
    });
}

TEST_F(BackupRecWndTest, TheDaysStayBetweenOneAndTheSettingAndTypedValuesFollowTheirRules) {
    // The ages of five, one and zero days tell the day counts apart: 0 lists one copy, 1 lists
    // two, and 5 or more lists three. All are from 01:00, so a count of 1 has to reach back to the
    // start of yesterday.
    const std::wstring plan = Drawing("plan.dwg");
    // Copies join the index in the order they are made.
    AddCopy(plan, "plan_5.dwg", 5, 1);
    AddCopy(plan, "plan_1.dwg", 1, 1);
    AddCopy(plan, "plan_today.dwg", 0, 1);
    RunWindow([&](CBackupRecWnd* wnd) {
        CXFrame* add = wnd->Control(L"btnAddShowDay");
        CXFrame* dec = wnd->Control(L"btnDecShowDay");
        ClickFrame(wnd->m_hWnd, add);
        td::PumpUntilIdle();
        EXPECT_EQ(wnd->ShowDays(), 7);  // never above the setting
        // From 7 six clicks reach 1; the other four show that the button stops there.
        for (int i = 0; i < 10; ++i) {
            // Apart enough that no two clicks make a double click.
            td::AdvanceClock(1000);
            ClickFrame(wnd->m_hWnd, dec);
            td::PumpUntilIdle();
        }
        EXPECT_EQ(wnd->ShowDays(), 1);  // never below 1
        EXPECT_EQ(Names(wnd->Backups()), (std::vector<std::wstring>{L"plan_today.dwg", L"plan_1.dwg"}));

        // Typed: only digits reach the field.
        auto* edit = dynamic_cast<CXEdit*>(wnd->Control(L"edShowDay"));
        ASSERT_NE(edit, nullptr);
        // The edit field stays hidden until the number is clicked, and the keys typed below need
        // it shown and focused.
        ClickFrame(wnd->m_hWnd, wnd->Control(L"dpShowDay"));
        td::PumpUntilIdle();
        EXPECT_TRUE(edit->IsVisible());
        // Emptied first, so that what is read back is only what the keys put in: the 3 stays, the
        // letter and the minus sign are refused.
        edit->SetText(L"");
        td::TypeText(L"3a-");
        td::PumpUntilIdle();
        EXPECT_EQ(edit->GetText(), L"3");

        // The setting caps a typed value, so 30 becomes 7, and an empty field becomes 1. The lower
        // bound of the buttons does not hold here: 0 and -3 are taken as they are and shown
        // unchanged.
        const struct {
            const wchar_t* typed;
            int days;
            const wchar_t* field;
            std::vector<std::wstring> copies;
        } cases[] = {
            {L"30", 7, L"7", {L"plan_today.dwg", L"plan_1.dwg", L"plan_5.dwg"}},
            {L"", 1, L"1", {L"plan_today.dwg", L"plan_1.dwg"}},
            {L"0", 0, L"0", {L"plan_today.dwg"}},
            // Pasted: a negative number lists today's copies, as 0 does.
            {L"-3", -3, L"-3", {L"plan_today.dwg"}},
            {L"5", 5, L"5", {L"plan_today.dwg", L"plan_1.dwg", L"plan_5.dwg"}},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(Narrow(c.typed));
            // Applying a value hides the field. It is shown again for each case, so that the check
            // for a hidden field below means something every time.
            edit->SetVisible(true);
            // SetText sends no key messages, so the digits-only rule for typing does not apply and
            // "-3" gets in.
            edit->SetText(c.typed);
            wnd->ApplyEditedDays();
            td::PumpUntilIdle();
            EXPECT_EQ(wnd->ShowDays(), c.days);
            EXPECT_EQ(edit->GetText(), c.field);
            EXPECT_FALSE(edit->IsVisible());
            EXPECT_EQ(Names(wnd->Backups()), c.copies);
        }
    });
}

TEST_F(BackupRecWndTest, NoDrawingShowsTheEmptyPanelKeysDoNothingAndTheCloseCommandEnds) {
    AddCopy(Drawing("old.dwg"), "old_10.dwg", 10, 1);
    // A copy whose file went away is not listed after the next start either.
    const std::wstring gone = AddCopy(Drawing("gone.dwg"), "gone.dwg", 0, 1);
    fs::remove(fs::path(gone));
    // The next instance loads the index from disk, and it is during that load that a copy without
    // a file is dropped.
    CCadDocBackupMge::DestroyInstance();
    // Kept outside the window's callback and false at first, so the check at the end also fails if
    // the keys were never tried.
    bool keysIgnored = false;
    RunWindow([&](CBackupRecWnd* wnd) {
        EXPECT_TRUE(wnd->Drawings().empty());
        EXPECT_TRUE(wnd->Control(L"dpEmpty")->IsVisible());
        EXPECT_FALSE(wnd->Control(L"dpMainDocListRegion")->IsVisible());
        EXPECT_FALSE(wnd->Control(L"dpBackupDocListRegion")->IsVisible());
        EXPECT_FALSE(wnd->Control(L"btnRestore")->IsEnabled());
        // The simulated keys go to the focused window, so without these two calls they could end
        // up elsewhere and the test would prove nothing.
        SetForegroundWindow(wnd->m_hWnd);
        SetFocus(wnd->m_hWnd);
        for (int key : {VK_ESCAPE, VK_RETURN}) {
            // Each key arrives in two ways: as a message straight to the window procedure, and as
            // simulated input that passes through the modal loop.
            SendMessageW(wnd->m_hWnd, WM_KEYDOWN, key, 0);
            td::Key(key);
            td::PumpUntilIdle();
        }
        // Taken before the close command is posted. The window must still exist, still be the
        // current one and not be marked as ending its modal loop.
        keysIgnored = IsWindow(wnd->m_hWnd) && Wnd() == wnd && !wnd->EndModal;
        // Alt+F4's command ends it.
        PostMessageW(wnd->m_hWnd, WM_SYSCOMMAND, SC_CLOSE, 0);
    });
    EXPECT_TRUE(keysIgnored);
}

TEST_F(BackupRecWndTest, ADoubleClickRestoresTheCopyBesideItsDrawingAndOpensIt) {
    const std::wstring plan = Drawing("plan.dwg");
    fs::copy_file(Sample(), fs::path(plan));
    // A size of 0 makes this copy a real drawing, which the second half needs in order to open it.
    AddCopy(plan, "plan_20240305140709.dwg", 0, 1, 0);
    const fs::path target = m_dir / "work" / "plan_20240305140709.dwg";

    // The user's own file of that name stays when they decline the replacement.
    { std::ofstream(target, std::ios::trunc) << "the user's own work"; }
    RunWindow([&](CBackupRecWnd* wnd) {
        // The answer is arranged before the clicks, because the question comes up while the second
        // click is being handled and would otherwise wait for a user.
        CancelNextBox();  // the question about the file that is there
        CXFrame* row = wnd->BackupRow(0)->Button();
        // The clock is not advanced between the two clicks, so they count as a double click. Tests
        // that want single clicks move it on by 1000 first.
        ClickFrame(wnd->m_hWnd, row);
        ClickFrame(wnd->m_hWnd, row);
        td::PumpUntilIdle();
    });
    td::PumpUntilIdle();
    {
        std::ifstream kept(target);
        std::string text;
        std::getline(kept, text);
        EXPECT_EQ(text, "the user's own work");
    }
    // Declining ends the whole action: the file stays and nothing is opened.
    EXPECT_TRUE(m_frame->GetDocFrame()->GetTabs().empty());

    // Without one, the copy lands beside the drawing under its own name and opens in a tab.
    fs::remove(target);
    RunWindow([&](CBackupRecWnd* wnd) {
        CXFrame* row = wnd->BackupRow(0)->Button();
        ClickFrame(wnd->m_hWnd, row);
        ClickFrame(wnd->m_hWnd, row);
        td::PumpUntilIdle();
    });
    // The document may finish opening only after the window has closed, so messages are pumped
    // until the active document carries the copy's name.
    ASSERT_TRUE(td::PumpUntil([&] {
        CCadDoc* doc = m_frame->GetDocFrame()->GetActiveDocument();
        return doc && fs::path(doc->GetPath()).filename() == target.filename();
    }));
    EXPECT_TRUE(fs::exists(target));
    // Equal sizes show that the copy arrived whole and that opening it did not change its length.
    EXPECT_EQ(fs::file_size(target), fs::file_size(Sample()));
}

TEST_F(BackupRecWndTest, TheSettingsLinkEndsTheWindowAndOpensTheBackupPage) {
    AddCopy(Drawing("plan.dwg"), "plan_today.dwg", 0, 1);
    int page = -1;
    // RunWindow handles one modal window, and here two follow each other. Each hook serves one
    // modal run, in the order they were set: the first gets the records window, the second the
    // settings window that the link opens.
    CShellBox::OnNextModalRun([](HWND box) {
        if (CBackupRecWnd* wnd = Wnd()) {
            ClickFrame(box, wnd->Control(L"stSetting"));
        }
    });
    CShellBox::OnNextModalRun([&page](HWND box) {
        auto* base = static_cast<CXWindow::WindowBase*>(np::win::WindowObjectOf(box));
        // The last step is a dynamic_cast, so a box of any other kind leaves page at -1 and the
        // wait below fails, where a wrong static_cast would read a foreign object.
        if (auto* settings = dynamic_cast<CSettingWnd*>(static_cast<CXWindow*>(base))) {
            page = settings->CurrentPage();
        }
        PostMessageW(box, WM_SYSCOMMAND, SC_CLOSE, 0);
    });
    CBackupRecWnd::Show(m_frame->m_hWnd);
    EXPECT_EQ(Wnd(), nullptr);
    // The settings window may come up only after Show has returned, so the page number is waited
    // for.
    ASSERT_TRUE(td::PumpUntil([&page] { return page != -1; }));
    EXPECT_EQ(page, 5);
}

TEST_F(BackupRecWndTest, LooksAsDesignedAt100And150Percent) {
    // Fixed times, all within the days shown, so the picture does not change with the date.
    SetSettingDays(36500);
    for (int percent : {100, 150}) {
        SetScale(percent);
        // The manager goes first and then its file. Otherwise the pass at 150 percent would start
        // with the three copies of the pass at 100 percent and list them twice.
        CCadDocBackupMge::DestroyInstance();
        DeleteFileW(GetUserDataPath(L"cdBackup.json").c_str());
        const std::wstring plan = Drawing("plan.dwg");
        auto at = [](WORD day, WORD hour, WORD minute, WORD second) {
            SYSTEMTIME st{};
            st.wYear = 2024;
            st.wMonth = 3;
            st.wDay = day;
            st.wHour = hour;
            st.wMinute = minute;
            st.wSecond = second;
            return BackupTimeOf(st);
        };
        // The Chinese name puts other glyphs into the picture, and the sizes of 500, 1500000 and
        // 4096 bytes give the size column values of different magnitude.
        AddCopyAt(Drawing("一层平面图.dwg"), "一层平面图_20240304090000.dwg", at(4, 9, 0, 0), 500);
        AddCopyAt(plan, "plan_20240305120000.dwg", at(5, 12, 0, 0), 1500000);
        AddCopyAt(plan, "plan_20240305140709.dwg", at(5, 14, 7, 9), 4096);
        const std::string tag = std::to_string(percent);
        RunWindow([&](CBackupRecWnd* wnd) {
            RECT own{};
            GetWindowRect(wnd->m_hWnd, &own);
            // The width follows the scale: 580 at 100 percent and 870 at 150.
            EXPECT_EQ(own.right - own.left, 580 * percent / 100);
            // Paints what is still pending, so that the picture compared next shows the finished
            // window.
            UpdateWindow(wnd->m_hWnd);
            np::ui::testing::ExpectWindowGoldenPicture(
                wnd->m_hWnd,
                fs::path(NP_SOURCE_DIR) / "viewer" / "tests" / "golden" / ("backuprecwnd-" + tag + ".png"),
                "backuprecwnd-" + tag);
        });
    }
    // The other tests expect sizes at 100 percent, such as the row width of 158.
    SetScale(100);
}

}  // namespace

namespace {

// The home page's settings window, accepted, starts and stops the backups as the view's does.
TEST_F(BackupRecWndTest, TheHomePagesSettingsReachTheBackups) {
    CCadDocBackupMge* manager = CCadDocBackupMge::GetInstance();
    // Makes the manager the one that hears of accepted settings; the test then watches it start
    // and stop.
    SetCadDocBackupHost(manager);
    CPVConfigMgr* config = CPVConfigMgr::GetInstance();
    auto settings = std::make_shared<TPVSettingData>(*config->GetSettingData());
    settings->isautobackup = 1;
    settings->backuptinterval = 3;
    config->SetSettingData(settings);
    // Storing the settings alone must not start the backups. This makes sure that the start seen
    // below comes from accepting the window.
    ASSERT_FALSE(manager->IsRunning());
    CPVHomePage* home = m_frame->GetHomePage();
    ASSERT_NE(home, nullptr);
    ASSERT_NE(home->Button(L"btnSetting"), nullptr);
    // Arranged before the click, since the settings window runs its modal loop while the click is
    // handled.
    ClickInNextBox(L"btnOK");
    td::AdvanceClock(1000);
    ClickFrame(m_frame->m_hWnd, home->Button(L"btnSetting"));
    td::PumpUntilIdle();
    EXPECT_TRUE(manager->IsRunning());
    EXPECT_EQ(manager->GetInterval(), 3);

    // A new copy is taken because accepting the window may have stored a new settings object, and
    // writing back the old one would undo that.
    settings = std::make_shared<TPVSettingData>(*config->GetSettingData());
    settings->isautobackup = 0;
    config->SetSettingData(settings);
    ClickInNextBox(L"btnOK");
    td::AdvanceClock(1000);
    ClickFrame(m_frame->m_hWnd, home->Button(L"btnSetting"));
    td::PumpUntilIdle();
    EXPECT_FALSE(manager->IsRunning());
}

}  // namespace

namespace {

// The main menu's 备份恢复 is enabled and opens the records window over the main window, after the menu
// has gone.
TEST_F(BackupRecWndTest, TheMainMenusEntryOpensTheWindowOverTheMainWindow) {
    const fs::path drawing = m_dir / "work" / "open.dwg";
    fs::copy_file(Sample(), drawing);
    // An open document is needed first, as the menu bar belongs to the document frame.
    ASSERT_NE(OpenAndWait(drawing.wstring()), nullptr);
    AddCopy(drawing.wstring(), "open_today.dwg", 0, 1);
    CDocMenuBar* bar = m_frame->GetDocFrame()->GetMenuBar();
    ASSERT_NE(bar, nullptr);
    bar->ShowMainMenu();
    td::PumpUntilIdle();
    CDocMainMenu* menu = bar->GetMainMenu();
    ASSERT_NE(menu, nullptr);
    CXButton* entry = menu->FindButton(L"btnRestoreFromBackup");
    ASSERT_NE(entry, nullptr);
    EXPECT_TRUE(entry->IsEnabled());
    HWND owner = nullptr;
    std::vector<std::wstring> listed;
    // Starts as true, so the test fails if the callback never gets to look at the menu.
    bool menuVisible = true;
    CShellBox::OnNextModalRun([&](HWND box) {
        td::PumpUntilIdle();
        owner = GetWindow(box, GW_OWNER);
        menuVisible = IsWindowVisible(menu->m_hWnd);
        if (CBackupRecWnd* wnd = Wnd()) {
            listed = Names(wnd->Drawings());
        }
        PostMessageW(box, WM_SYSCOMMAND, SC_CLOSE, 0);
    });
    // The click goes straight to the menu's handler, without mouse messages.
    menu->OnControlEvent(kButtonClick, entry, 0);
    // The window opens after the menu has gone, which may be later than the return of the handler,
    // so messages are pumped until the callback has noted something.
    ASSERT_TRUE(td::PumpUntil([&] { return !listed.empty() || owner; }));
    td::PumpUntilIdle();
    EXPECT_EQ(owner, m_frame->m_hWnd);
    EXPECT_FALSE(menuVisible);
    EXPECT_EQ(listed, (std::vector<std::wstring>{L"open.dwg"}));
    EXPECT_EQ(Wnd(), nullptr);
}

}  // namespace
