// The home page in the main window on the headless display: its tabs, the local drawings browser with
// its history, sorting, menu and favourites, and the recent and favourite pages over a record store of
// the test's own, with thumbnails made by real worker processes.
#include <algorithm>
#include <fstream>

#include "app/StringHelpers.h"
#include "app/SystemHelpers.h"
#include "online/PictoraSDK.h"
#include "online/tests/ArchiveSigner.h"
#include "platform/core/ChildProcess.h"
#include "platform/core/Registry.h"
#include "platform/win/CommonDialogs.h"
#include "viewer/docframe/DocMainMenu.h"
#include "viewer/docframe/DocMenuBar.h"
#include "viewer/docframe/DocToolBar.h"
#include "viewer/home/LocalDocFiles.h"
#include "viewer/home/PVHomePage.h"
#include "viewer/panels/records/DocRecordPages.h"
#include "viewer/tests/HomeTestSupport.h"

namespace np::viewer::testing {
namespace {

// Helpers for reaching the home page inside the main window. Local(), Click() and Enabled() go
// through the frame's singleton without a check, so a test shows the main window first, mostly
// with Home(), before it uses them.
class HomePageTest : public HomeTest {
protected:
    // Shows the main window and gives its home page, or null when no frame came up. Records put
    // into the store before this call are there when the pages first load; records added later
    // need a reload or the page's own timer.
    CPVHomePage* Home() {
        CPVMainFrame* frame = ShowMainWindow();
        return frame ? frame->GetHomePage() : nullptr;
    }
    // Looked up afresh at each call, so a test keeps no pointer to the panel unless it asks for
    // one.
    CLocalDocFiles* Local() { return CPVMainFrame::GetInstance()->GetHomePage()->Local(); }
    // Shows a location and waits until its scan ended.
    void Go(const std::wstring& location) {
        Local()->Navigate(location);
        WaitForScan();
    }
    // A null scan counts as finished, because the root of the browser has none. The second pump
    // lets work still queued after the scan run before the caller looks at the list. The result of
    // the first is not checked, so a scan that never ends shows up in the expectations that
    // follow.
    void WaitForScan() {
        td::PumpUntil([&] { return !Local()->Scan() || Local()->Scan()->Finished(); });
        td::PumpUntilIdle();
    }
    // The names in the order of the display list, folders included, which is the order after
    // sorting and not the one the scan delivered.
    std::vector<std::wstring> Shown() {
        std::vector<std::wstring> names;
        for (const auto& e : Local()->DisplayList()) {
            names.push_back(e->name);
        }
        return names;
    }
    // A click as a person gives it, apart from the one before (two quick ones make a double click).
    void Click(CXFrame* frame) {
        td::AdvanceClock(1000);
        ClickFrame(CPVMainFrame::GetInstance()->m_hWnd, frame);
        td::PumpUntilIdle();
    }
    bool Enabled(const wchar_t* button) { return Local()->Button(button)->OwnEnabled(); }
    // True when the hint is visible and the list is hidden, both at once. A false result therefore
    // means that at least one of the two is not so.
    bool HintShown() {
        return Local()->Element(L"dpEmptyRec")->OwnVisible() && !Local()->Element(L"dpList")->OwnVisible();
    }
};

TEST_F(HomePageTest, AfterStartTheRecentTabIsSelectedAndTheOtherPanelsAreHidden) {
    const auto drawing = CopyDrawing("example_2018.dwg", m_dir / "r" / "recent.dwg");
    // Recorded before the window is shown, so the first load of the recent page already finds it.
    m_store->AddBrowseRecord(W(drawing));
    CPVHomePage* home = Home();
    ASSERT_NE(home, nullptr);
    EXPECT_EQ(home->Button(L"btnShowBrowse")->State, kStatePushed);
    EXPECT_EQ(home->CurrentPanel(), static_cast<IDocFileMgePanelBase*>(home->Browse()));
    EXPECT_TRUE(home->Browse()->OwnVisible());
    EXPECT_FALSE(home->Local()->OwnVisible());
    EXPECT_FALSE(home->Collection()->OwnVisible());
    EXPECT_FALSE(home->Button(L"btnUpdate")->OwnVisible());
    EXPECT_FALSE(home->Button(L"btnService")->OwnVisible());
    // Cards arrive while messages are pumped, not with the window. This is an assertion because
    // the next step takes the first card without looking whether there is one.
    ASSERT_TRUE(td::PumpUntil([&] { return home->Browse()->Preview()->Cards().size() == 1; }));
    // Held, so a card made later cannot take its place in memory.
    XPtr<CPreviewListItem> card = home->Browse()->Preview()->Cards().begin()->second;
    // A click on the selected tab, or any other event on a tab, changes nothing and reloads nothing.
    Click(home->Button(L"btnShowBrowse"));
    // Given straight to the handler, since the point is how the page treats an event other than a
    // click on a tab.
    home->OnEvent(kButtonRightClick, home->Button(L"btnShowCollection"), 0);
    td::PumpUntilIdle();
    ASSERT_EQ(home->Browse()->Preview()->Cards().size(), 1u);
    // The address tells a reload from no reload: a page that had loaded again would hold one card
    // as well, but a different object.
    EXPECT_EQ(home->Browse()->Preview()->Cards().begin()->second.p, card.p);
    EXPECT_FALSE(home->Collection()->OwnVisible());
    // Another tab and back reloads the page that comes into view.
    Click(home->Button(L"btnShowCollection"));
    td::PumpUntilIdle();
    EXPECT_TRUE(home->Collection()->OwnVisible());
    EXPECT_FALSE(home->Browse()->OwnVisible());
    EXPECT_EQ(home->Button(L"btnShowBrowse")->State, kStateNormal);
    EXPECT_EQ(home->Collection()->HintText(), L"无收藏记录");
    Click(home->Button(L"btnShowBrowse"));
    ASSERT_TRUE(td::PumpUntil([&] { return home->Browse()->Preview()->Cards().size() == 1; }));
    EXPECT_NE(home->Browse()->Preview()->Cards().begin()->second.p, card.p);
    // The card opens its drawing.
    CPreviewListItem* fresh = home->Browse()->Preview()->Cards().begin()->second.p;
    fresh->OnEvent(kButtonClick, fresh->CardButton(), 0);
    // The whole vector is compared, so a second opening of the same drawing would fail here too.
    EXPECT_EQ(m_opened, std::vector<std::wstring>{W(drawing)});
}

TEST_F(HomePageTest, TheLocalPanelStartsAtTheRootSortedByName) {
    Home();
    CLocalDocFiles* local = Local();
    ASSERT_EQ(local->Crumbs().size(), 1u);
    EXPECT_EQ(local->Crumbs()[0]->GetText(), L"本电脑");
    EXPECT_FALSE(Enabled(L"btnBack"));
    EXPECT_FALSE(Enabled(L"btnForward"));
    EXPECT_FALSE(Enabled(L"btnUp"));
    EXPECT_EQ(local->Button(L"btnSort")->StateText(0), L"排序：名称");
    const auto& roots = local->DisplayList();
    // At least one disk and the two fixed folders behind it. The check also keeps the index size()
    // - 2 below within the list.
    ASSERT_GE(roots.size(), 3u);
    EXPECT_EQ(roots[0]->type, LCFT_DISK);
    EXPECT_EQ(roots[roots.size() - 2]->name, L"我的文档");
    EXPECT_EQ(roots.back()->name, L"我的桌面");
    // Sorting never reorders the root, and refreshing it does nothing.
    const TLocalCadFiles before = roots;
    // Key 3 sorts by type inside a folder, so it would move the entries here if the root took part
    // in sorting.
    local->SetSortKey(3);
    local->Resort();
    local->Reload();
    EXPECT_EQ(local->DisplayList(), before);
}

TEST_F(HomePageTest, BackForwardAndUpFollowTheHistory) {
    CPVHomePage* home = Home();
    // The local tab has to be in view, because this test presses the panel's buttons with clicks
    // through the main window.
    Click(home->Button(L"btnShowLocal"));
    td::PumpUntilIdle();
    ASSERT_TRUE(Local()->OwnVisible());
    // A name that ends in a slash makes a folder, any other name a file. The second call fills the
    // sub folder made by the first.
    const auto a = MakeFolder("A", {"sub/", "x.dwg"});
    MakeFolder("A/sub", {"y.dwg"});
    Go(Location(a));
    EXPECT_TRUE(Enabled(L"btnUp"));
    EXPECT_EQ(Local()->Crumbs().back()->GetText(), L"A");
    // The history is now root, A, A\sub, with the position on the last of them.
    Go(Location(a / "sub"));
    EXPECT_EQ(Shown(), std::vector<std::wstring>{L"y.dwg"});
    Click(Local()->Button(L"btnBack"));
    WaitForScan();
    EXPECT_EQ(Shown(), (std::vector<std::wstring>{L"sub", L"x.dwg"}));
    Click(Local()->Button(L"btnBack"));
    WaitForScan();
    // The root is not scanned, so a null scan is how the panel shows that it is back there.
    EXPECT_EQ(Local()->Scan(), nullptr);
    EXPECT_EQ(Local()->Crumbs().size(), 1u);
    EXPECT_FALSE(Enabled(L"btnBack"));
    // The position is on the first of three places: nothing behind it, two ahead, and no folder
    // above the root.
    EXPECT_TRUE(Enabled(L"btnForward"));
    EXPECT_FALSE(Enabled(L"btnUp"));
    Click(Local()->Button(L"btnForward"));
    WaitForScan();
    EXPECT_EQ(Local()->Scan()->Path(), Location(a));
    // Somewhere new from the middle of the history drops what lay ahead.
    Go(Location(a / "sub"));
    EXPECT_FALSE(Enabled(L"btnForward"));
    // Up goes to the folder above; a crumb goes to its folder.
    Click(Local()->Button(L"btnUp"));
    WaitForScan();
    EXPECT_EQ(Local()->Scan()->Path(), Location(a));
    // Crumb 0 is the root, which has no scan, so there is nothing to wait for.
    Local()->NavigateToCrumb(0);
    EXPECT_EQ(Local()->Scan(), nullptr);
}

TEST_F(HomePageTest, FoldersComeFirstInNaturalOrderAndFilesFollowTheSortKey) {
    Home();
    const auto folder = MakeFolder("sorted", {"Plan10/", "Plan2/", "a.dxf", "b.dwg", "a.dwg"});
    // The contents give the files different sizes: 11 characters in b.dwg, 8 in a.dxf, and a.dwg
    // stays as MakeFolder wrote it. The case for key 4 expects them in rising order.
    std::ofstream(folder / "b.dwg") << "bigger file";
    std::ofstream(folder / "a.dxf") << "mid file";
    Go(Location(folder));
    // Natural order compares the numbers, so 2 comes before 10; comparing character by character
    // would put Plan10 first, as 1 sorts before 2.
    EXPECT_EQ(Shown(), (std::vector<std::wstring>{L"Plan2", L"Plan10", L"a.dwg", L"a.dxf", L"b.dwg"}));
    struct Case {
        int key;
        const wchar_t* text;
        std::vector<std::wstring> files;
    };
    // By type, both dwg files come before the dxf and are ordered by name among themselves. Key 9
    // is none of the sort menu's commands, which run from 1 to 4; it sorts and is labelled by
    // name.
    const Case cases[] = {{3, L"排序：类型", {L"a.dwg", L"b.dwg", L"a.dxf"}},
                          {4, L"排序：大小", {L"a.dwg", L"a.dxf", L"b.dwg"}},
                          {9, L"排序：名称", {L"a.dwg", L"a.dxf", L"b.dwg"}}};
    for (const Case& c : cases) {
        Local()->SetSortKey(c.key);
        Local()->Resort();
        // The two folders stay in front in the same order whatever the key; only the files behind
        // them move.
        std::vector<std::wstring> expected{L"Plan2", L"Plan10"};
        expected.insert(expected.end(), c.files.begin(), c.files.end());
        EXPECT_EQ(Shown(), expected) << c.key;
        EXPECT_EQ(Local()->Button(L"btnSort")->StateText(0), c.text);
    }
    // Equal times keep the order the scan delivered, and none is lost.
    const auto same = MakeFolder("same", {"c.dwg", "a.dwg", "b.dwg"});
    // The time of a.dwg is given to the other two, so that all three compare equal. The folder
    // holds no sub folders, which lets the shown names be compared with the scan's files alone.
    const auto when = std::filesystem::last_write_time(same / "a.dwg");
    for (const char* n : {"b.dwg", "c.dwg"}) {
        std::filesystem::last_write_time(same / n, when);
    }
    // Set before the folder is entered, so the list is sorted by time as soon as it is filled.
    Local()->SetSortKey(2);
    Go(Location(same));
    std::vector<std::wstring> delivered;
    // The expected order is read from the scan instead of being written down, since a directory
    // promises no order of its entries. An unstable sort could pass or fail here by chance of that
    // order.
    for (const auto& f : Local()->Scan()->Data().files) {
        delivered.push_back(f->name);
    }
    EXPECT_EQ(Shown(), delivered);
}

TEST_F(HomePageTest, AFolderThatCannotBeListedShowsTheEmptyHint) {
    Home();
    Go(Location(m_dir / "no-such-folder"));
    // A folder that is not there still ends its scan, so the panel is not left waiting and can
    // show the hint.
    EXPECT_TRUE(Local()->Scan()->Finished());
    EXPECT_TRUE(HintShown());
    // A folder with a file that is no drawing counts as empty for the browser, although it can be
    // listed.
    const auto empty = MakeFolder("nothing", {"notes.txt"});
    Go(Location(empty));
    EXPECT_TRUE(HintShown());
    // The way back: a folder with a drawing has to take the hint away that the two before it put
    // up.
    const auto full = MakeFolder("something", {"a.dwg"});
    Go(Location(full));
    EXPECT_FALSE(HintShown());
}

TEST_F(HomePageTest, RowsOpenDrawingsEnterFoldersAndSwitchFavourites) {
    Home();
    const auto folder = MakeFolder("rows", {"inner/"});
    const auto drawing = CopyDrawing("example_2018.dwg", folder / "fav.dwg");
    Go(Location(folder));
    // The layout is run by hand, the scroll area before the list inside it, so that the rows read
    // next belong to the folder just entered.
    Local()->ListFrame()->ScrollArea()->Relayout();
    Local()->ListFrame()->List()->Relayout();
    const auto& rows = Local()->ListFrame()->List()->Rows();
    ASSERT_EQ(rows.size(), 2u);
    // Folders come before files, so row 0 is inner and row 1 is fav.dwg.
    CLocalFileListItem* drawingRow = rows.at(1).p;
    drawingRow->OnEvent(kButtonClick, drawingRow->Overlay(), 0);
    EXPECT_EQ(m_opened, std::vector<std::wstring>{W(folder) + L"\\fav.dwg"});
    // A favourite that is not recent loses its pictures with its star; a recent one keeps them.
    const std::wstring path = W(folder) + L"\\fav.dwg";
    // Pictures must exist first, or the later check that they are gone would hold without anything
    // having been removed.
    ASSERT_TRUE(MakeThumbnail(path));
    drawingRow->OnEvent(kButtonClick, drawingRow->Star(), 0);
    EXPECT_TRUE(m_store->IsCollected(path));
    // Made recent while it is a favourite, so the star switched off next leaves one list that
    // still needs the pictures.
    m_store->AddBrowseRecord(path);
    drawingRow->OnEvent(kButtonClick, drawingRow->Star(), 0);
    EXPECT_FALSE(m_store->IsCollected(path));
    EXPECT_TRUE(HasThumbnail(path));
    m_store->RemoveBrowseRecordByPath(path);
    // Two presses, on and then off. After the second the drawing is neither recent nor a
    // favourite, which is the one case in this test where the pictures go.
    drawingRow->OnEvent(kButtonClick, drawingRow->Star(), 0);
    drawingRow->OnEvent(kButtonClick, drawingRow->Star(), 0);
    EXPECT_FALSE(HasThumbnail(path));
    CLocalFileListItem* folderRow = Local()->ListFrame()->List()->Rows().at(0).p;
    folderRow->OnEvent(kButtonClick, folderRow->Overlay(), 0);
    WaitForScan();
    // A folder location ends in a backslash, and the one built by entering a row has to keep that
    // form.
    EXPECT_EQ(Local()->Scan()->Path(), W(folder) + L"\\inner\\");
}

TEST_F(HomePageTest, DeleteMovesTheDrawingToTheTrashOrSaysWhyNot) {
    Home();
    const auto folder = MakeFolder("del", {"gone.dwg", "kept.dwg"});
    Go(Location(folder));
    // Gives the entry of that name or a null pointer. Entries are looked up just before use,
    // because the folder is read again after a deletion and its list then changes.
    auto entryNamed = [&](const std::wstring& name) {
        for (const auto& e : Local()->DisplayList()) {
            if (e->name == name) {
                return e;
            }
        }
        return TLocalCadFilePtr();
    };
    // Showing the menu ties it to the entry, and the command acts on that entry. The two calls
    // belong together in this order; command 3 deletes and command 1 opens.
    Local()->ShowItemMenu(entryNamed(L"gone.dwg"), POINT{100, 100});
    Local()->OnMenuCommand(3);
    WaitForScan();
    EXPECT_FALSE(std::filesystem::exists(folder / "gone.dwg"));
    // The desktop trash keeps the moved files in its files folder, here below the test's own data
    // folder.
    EXPECT_TRUE(std::filesystem::exists(m_dir / "data" / "Trash" / "files" / "gone.dwg"));
    EXPECT_EQ(Shown(), std::vector<std::wstring>{L"kept.dwg"});
    EXPECT_TRUE(m_messages.empty());
    // No trash to move to: the user is told, the file stays, the folder is read again.
    std::filesystem::remove_all(m_dir / "data" / "Trash");
    // A plain file under the name of the trash folder prevents the folder from being created
    // again, so the move has to fail.
    std::ofstream(m_dir / "data" / "Trash") << "not a folder";
    Local()->ShowItemMenu(entryNamed(L"kept.dwg"), POINT{100, 100});
    Local()->OnMenuCommand(3);
    WaitForScan();
    EXPECT_TRUE(std::filesystem::exists(folder / "kept.dwg"));
    // One message that names the drawing; the successful deletion before it gave none.
    ASSERT_EQ(m_messages.size(), 1u);
    EXPECT_NE(m_messages[0].find(L"kept.dwg"), std::wstring::npos);
    EXPECT_EQ(Shown(), std::vector<std::wstring>{L"kept.dwg"});
    // A command without its entry does nothing.
    Local()->OnMenuCommand(1);
    // The deletion above has used up the entry of the menu, so the command that would open a
    // drawing finds none to open.
    EXPECT_TRUE(m_opened.empty());
}

// ---------------------------------------------------------------------------------------------
// Recent and favourite pages

TEST_F(HomePageTest, EmptyPagesShowTheirHints) {
    CPVHomePage* home = Home();
    EXPECT_EQ(home->Browse()->HintText(), L"无最近记录");
    EXPECT_TRUE(home->Browse()->Element(L"dpEmptyRec")->OwnVisible());
    home->Browse()->ClearRecords();
    // Clearing an empty list asks no question, as there is nothing to lose.
    EXPECT_EQ(m_confirmations, 0);
    // The favourites page is not the selected tab, so it is loaded by hand.
    home->Collection()->Reload();
    EXPECT_EQ(home->Collection()->HintText(), L"无收藏记录");
}

TEST_F(HomePageTest, TheSearchKeepsNamesThatContainItWithoutFolderOrExtension) {
    // The cases below name the records to keep by their index in this vector, from 0 for floorplan
    // to 3 for plan b.
    CadFileInfoVector all;
    for (const wchar_t* p : {L"C:\\work\\floorplan.dwg", L"C:\\work\\PlanB.dxf", L"C:\\plans\\site.dwg",
                             L"C:\\work\\plan b.dwg"}) {
        all.push_back(MakeCadFileInfo(p, 0));
    }
    struct Case {
        const wchar_t* search;
        std::vector<std::size_t> kept;
    };
    // "plan" finds 0, 1 and 3 in any letter case, but not 2, where it stands in the folder alone.
    // "dwg" is found in extensions and nowhere else, so nothing is kept. "plan " keeps its
    // trailing blank and matches 3 only, while "PLANB" needs the letters side by side and matches
    // 1 only. An empty search keeps all.
    const Case cases[] = {
        {L"plan", {0, 1, 3}}, {L"dwg", {}}, {L"plan ", {3}}, {L"", {0, 1, 2, 3}}, {L"PLANB", {1}}};
    for (const Case& c : cases) {
        auto shown = FilterRecords(all, c.search);
        std::vector<std::size_t> kept;
        for (const auto& r : *shown) {
            // The position of the kept record in the input. A record that is not one of the
            // input's would give 4, which no case expects.
            kept.push_back(static_cast<std::size_t>(std::find(all.begin(), all.end(), r) - all.begin()));
        }
        EXPECT_EQ(kept, c.kept) << WideToUtf8(c.search);
    }
    // On the page: a search without a match shows its own hint.
    const auto drawing = CopyDrawing("example_2018.dwg", m_dir / "q" / "floorplan.dwg");
    m_store->AddBrowseRecord(W(drawing));
    CPVHomePage* home = Home();
    auto* edit = dynamic_cast<CXEdit*>(home->Browse()->Element(L"edSearchBRec"));
    ASSERT_NE(edit, nullptr);
    edit->SetText(L"zzz");
    home->Browse()->Reload();
    // A different hint from the one for a page without records, so a user can tell a failed search
    // from an empty history.
    EXPECT_EQ(home->Browse()->HintText(), L"无匹配记录");
    EXPECT_TRUE(home->Browse()->ShownRecords()->empty());
    edit->SetText(L"PLAN");
    home->Browse()->Reload();
    EXPECT_EQ(home->Browse()->ShownRecords()->size(), 1u);
    EXPECT_TRUE(home->Browse()->Element(L"dpPreview")->OwnVisible());
}

TEST_F(HomePageTest, ClearingRecentsRemovesTheThumbnailsOfDrawingsThatAreNoFavourites) {
    std::vector<std::wstring> paths;
    for (int i = 0; i < 5; ++i) {
        // Each copy has a path of its own, because thumbnails are kept by path and one shared
        // drawing could not show which of them went.
        paths.push_back(W(CopyDrawing("example_2018.dwg", m_dir / "c" / ("d" + std::to_string(i) + ".dwg"))));
        m_store->AddBrowseRecord(paths.back());
        ASSERT_TRUE(MakeThumbnail(paths.back()));
    }
    m_store->AddCollectionRecord(paths[1]);
    m_store->AddCollectionRecord(paths[3]);
    CPVHomePage* home = Home();
    // Answer 2 declines the question and 1 agrees. The first round shows that declining leaves all
    // five records.
    m_confirmAnswer = 2;
    home->Browse()->ClearRecords();
    EXPECT_EQ(m_confirmations, 1);
    EXPECT_EQ(home->Browse()->AllRecords().size(), 5u);
    m_confirmAnswer = 1;
    home->Browse()->ClearRecords();
    TCadFileInfos recents, favourites;
    // Read from the store and not from the page, so the check covers what was really removed.
    m_store->GetBrowseRecords(recents);
    m_store->GetCollectionRecords(favourites);
    EXPECT_TRUE(recents.empty());
    EXPECT_EQ(favourites.size(), 2u);
    for (int i = 0; i < 5; ++i) {
        // Holds for both outcomes at once: the thumbnail must be there for 1 and 3, the
        // favourites, and gone for 0, 2 and 4.
        EXPECT_EQ(HasThumbnail(paths[i]), i == 1 || i == 3) << i;
    }
    EXPECT_EQ(home->Browse()->HintText(), L"无最近记录");
}

TEST_F(HomePageTest, AStarSwitchedOffOnTheFavouritesPageTakesTheDrawingOffAtOnce) {
    const auto drawing = CopyDrawing("example_2018.dwg", m_dir / "f" / "fav.dwg");
    m_store->AddCollectionRecord(W(drawing));
    CPVHomePage* home = Home();
    home->Collection()->Reload();
    ASSERT_EQ(home->Collection()->ShownRecords()->size(), 1u);
    // Held by a pointer of its own, because the event below takes the record out of the list it
    // came from.
    const CCadFileInfoPtr record = home->Collection()->ShownRecords()->front();
    EXPECT_EQ(record->GetCollected(), 1);
    home->Collection()->OnPreviewItemEvent(0, record, PLIE_UNCOLLECT);
    // Neither a reload nor a pump comes between, so the page must drop the drawing within the
    // event itself.
    EXPECT_TRUE(home->Collection()->ShownRecords()->empty());
    EXPECT_EQ(home->Collection()->HintText(), L"无收藏记录");
    EXPECT_FALSE(m_store->IsCollected(W(drawing)));
}

TEST_F(HomePageTest, AStarOnTheRecentPageIsSeenByASecondProcess) {
    const auto drawing = CopyDrawing("example_2018.dwg", m_dir / "s" / "shared.dwg");
    m_store->AddBrowseRecord(W(drawing));
    CPVHomePage* home = Home();
    ASSERT_TRUE(td::PumpUntil([&] { return home->Browse()->Preview()->Cards().size() == 1; }));
    CPreviewListItem* card = home->Browse()->Preview()->Cards().begin()->second.p;
    card->OnEvent(kButtonClick, card->Star(), 0);
    // The page swapped the record for one with the new state, without reading the store again.
    EXPECT_EQ(home->Browse()->ShownRecords()->front()->GetCollected(), 1);
    EXPECT_EQ(home->Browse()->AllRecords().front()->GetCollected(), 1);
    // The other process opens the same store through its folder, mutex and share name and lists
    // what it sees. Each line looked for here starts with the favourite flag, then a tab and the
    // path, so a 1 in front means the star has reached it.
    const TProgramRun run =
        RunProgram({NP_CAD_FILE_FIXTURE, WideToUtf8(m_storeSetup.dbFolder),
                    WideToUtf8(m_storeSetup.mutexName), WideToUtf8(m_storeSetup.shareName), "list"});
    EXPECT_NE(run.output.find("1\t" + drawing.string()), std::string::npos) << run.output;
}

TEST_F(HomePageTest, ADrawingDeletedOnDiskLeavesThePageAndTheStore) {
    const auto kept = CopyDrawing("example_2018.dwg", m_dir / "m" / "kept.dwg");
    const auto gone = CopyDrawing("example_2018.dwg", m_dir / "m" / "gone.dwg");
    m_store->AddBrowseRecord(W(gone));
    m_store->AddBrowseRecord(W(kept));
    // Removed after it was recorded, so the store still names a file that the disk no longer has
    // when the page loads.
    std::filesystem::remove(gone);
    CPVHomePage* home = Home();
    // The page finds out about the missing file while messages are pumped, so the store is polled
    // and not checked once.
    ASSERT_TRUE(td::PumpUntil([&] { return !m_store->IsInBrowseRecords(W(gone)); }));
    ASSERT_TRUE(td::PumpUntil([&] { return home->Browse()->Preview()->Cards().size() == 1; }));
    EXPECT_TRUE(m_store->IsInBrowseRecords(W(kept)));
    EXPECT_EQ(home->Browse()->AllRecords().size(), 1u);
}

TEST_F(HomePageTest, ADrawingRecordedMeanwhileGetsItsThumbnailFifteenSecondsLater) {
    CPVHomePage* home = Home();
    ASSERT_NE(home, nullptr);
    // Copied and recorded after the page has loaded, so the thumbnail has to come from the timed
    // look at the records and not from the first load.
    const auto drawing = CopyDrawing("example_2018.dwg", m_dir / "late" / "new.dwg");
    m_store->AddBrowseRecord(W(drawing));
    td::PumpUntilIdle();
    // One millisecond short of the fifteen seconds.
    td::AdvanceClock(14999);
    // The condition never holds, so this pumps for its whole limit. A worker started too early
    // gets the time to show up in the count.
    td::PumpUntil([] { return false; }, 300);
    EXPECT_EQ(m_thumbs->WorkersStarted(), 0);
    td::AdvanceClock(1);
    // The limit is long because a real worker process has to start, load the drawing and write the
    // picture.
    ASSERT_TRUE(td::PumpUntil([&] { return HasThumbnail(W(drawing)); }, 60000));
    EXPECT_EQ(m_thumbs->WorkersStarted(), 1);
    TCadThumImageInfos records;
    m_store->GetThumImgRecords(records);
    ASSERT_EQ(records.size(), 1u);
    // The thumbnail is stored under a key made from the path and its size of 160 by 100.
    EXPECT_EQ(records.begin()->first, MakeThumbnailKey(W(drawing), 160, 100));
    // No longer recent when the time comes: nothing is made.
    const auto other = CopyDrawing("example_2018.dwg", m_dir / "late" / "dropped.dwg");
    m_store->AddBrowseRecord(W(other));
    // Recorded and removed before the clock moves, so it is no longer in the list when the next
    // interval ends; the count of workers has to stay at 1.
    m_store->RemoveBrowseRecordByPath(W(other));
    td::AdvanceClock(15000);
    td::PumpUntil([] { return false; }, 300);
    EXPECT_EQ(m_thumbs->WorkersStarted(), 1);
}

}  // namespace
}  // namespace np::viewer::testing

namespace np::viewer::testing {
namespace {

// The program's own store, as the viewer's start-up makes it: the drawing load and save-as record
// into it.
TEST_F(HomePageTest, TheSelectorBarsFavouriteAndTheMainMenusRecentsUseTheRecordStore) {
    // The program's own store and not m_store: opening a drawing through the main window records
    // into this one.
    CCadFileMge* program = CCadFileMge::GetInstance();
    ShowMainWindow();
    const auto first = CopyDrawing("example_2018.dwg", m_dir / "fav" / "first.dwg");
    const auto second = CopyDrawing("example_2018.dwg", m_dir / "fav" / "second.dwg");
    ASSERT_NE(OpenAndWait(W(first)), nullptr);
    CCadDoc* doc = OpenAndWait(W(second));
    ASSERT_NE(doc, nullptr);
    CMDIDocFrame* frame = CPVMainFrame::GetInstance()->GetDocFrame();
    CDocMenuBar* bar = frame->GetMenuBar();
    ASSERT_NE(bar, nullptr);
    // A failed assertion in here leaves the lambda alone, not the test. The name is narrowed
    // character by character for the message, which is enough for plain ASCII button names.
    auto click = [&](const wchar_t* name) {
        CXButton* button = bar->FindButton(name);
        ASSERT_NE(button, nullptr) << std::string(name, name + wcslen(name));
        button->OnClick();
        td::PumpUntilIdle();
    };
    auto shown = [&](const wchar_t* name) { return bar->FindButton(name)->OwnVisible(); };

    // The main menu lists the opened drawings, the latest first.
    bar->ShowMainMenu();
    td::PumpUntilIdle();
    ASSERT_NE(bar->GetMainMenu(), nullptr);
    const auto& recent = bar->GetMainMenu()->GetRecentPaths();
    // At least two, as the program's store may hold further records; the two opened here must
    // still be at the front.
    ASSERT_GE(recent.size(), 2u);
    EXPECT_EQ(recent[0], W(second));
    EXPECT_EQ(recent[1], W(first));
    bar->GetMainMenu()->Close();

    // A drawing with a file of its own becomes a favourite at once, and stops being one.
    click(L"btnCollection");
    EXPECT_TRUE(program->IsCollected(W(second)));
    EXPECT_TRUE(shown(L"btnCancelCollection"));
    click(L"btnCancelCollection");
    EXPECT_FALSE(program->IsCollected(W(second)));
    EXPECT_TRUE(shown(L"btnCollection"));

    // A drawing without a file: the user is asked to save it; Cancel leaves no favourite.
    doc->GetView()->SetNoOwnFile(true);
    // Has to be arranged before the click, because the box comes up while that click is being
    // handled.
    ClickInNextBox(L"btnCancel");
    click(L"btnCollection");
    EXPECT_FALSE(program->IsCollected(W(second)));
    EXPECT_TRUE(shown(L"btnCollection"));
    EXPECT_FALSE(shown(L"btnCancelCollection"));
}

TEST_F(HomePageTest, OnlyASaveThatGivesTheDrawingANewFileRecordsThatFile) {
    CCadFileMge* program = CCadFileMge::GetInstance();
    ShowMainWindow();
    const auto source = CopyDrawing("example_2018.dwg", m_dir / "sv" / "source.dwg");
    CCadDoc* doc = OpenAndWait(W(source));
    ASSERT_NE(doc, nullptr);
    EXPECT_TRUE(program->IsInBrowseRecords(W(source)));
    // Saves the document under a name in the test's folder. The answer must be queued before the
    // save, which takes it in place of showing a file dialog. The result is 1 when the drawing was
    // saved.
    auto saveAs = [&](const wchar_t* name) {
        np::win::TFileDialogAnswer answer;
        answer.ok = true;
        answer.folder = W(m_dir / "sv");
        answer.names = {name};
        np::win::PushScriptedFileDialogAnswer(answer);
        const int saved = CPVMainFrame::GetInstance()->SaveDocumentAs(doc);
        td::PumpUntilIdle();
        return saved;
    };
    // Saved under a new name, an ordinary drawing is that file now: the one the user will look for.
    ASSERT_EQ(saveAs(L"copy.dwg"), 1);
    ASSERT_TRUE(std::filesystem::exists(m_dir / "sv" / "copy.dwg"));
    EXPECT_NE(doc->GetPath().find(L"copy.dwg"), std::wstring::npos);
    TCadFileInfos records;
    program->GetBrowseRecords(records);
    ASSERT_FALSE(records.empty());
    // The latest record is at the front, and it is compared with the path the document now has, so
    // both must have moved to the new file.
    EXPECT_EQ(records.front()->GetPath(), doc->GetPath());
    // A drawing without a file of its own (as after an import) takes the saved file, which is recorded.
    doc->GetView()->SetNoOwnFile(true);
    ASSERT_EQ(saveAs(L"renamed.dwg"), 1);
    EXPECT_NE(doc->GetPath().find(L"renamed.dwg"), std::wstring::npos);
    EXPECT_TRUE(std::filesystem::exists(m_dir / "sv" / "renamed.dwg"));
    // Emptied first, so the front checked below can come only from this read and not from the
    // earlier one.
    records.clear();
    program->GetBrowseRecords(records);
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(records.front()->GetPath(), doc->GetPath());
    // Taking a new file adds a record and leaves the one of the original drawing in place.
    EXPECT_TRUE(program->IsInBrowseRecords(W(source)));
}

}  // namespace
}  // namespace np::viewer::testing

namespace np::viewer::testing {
namespace {

TEST_F(HomePageTest, RemovingFromRecentsKeepsTheThumbnailsOfFavouritesOnly) {
    const auto fav = CopyDrawing("example_2018.dwg", m_dir / "rm" / "fav.dwg");
    const auto plain = CopyDrawing("example_2018.dwg", m_dir / "rm" / "plain.dwg");
    for (const auto& p : {fav, plain}) {
        m_store->AddBrowseRecord(W(p));
        ASSERT_TRUE(MakeThumbnail(W(p)));
    }
    m_store->AddCollectionRecord(W(fav));
    CPVHomePage* home = Home();
    CBrowseDocRecords* recent = home->Browse();
    ASSERT_EQ(recent->AllRecords().size(), 2u);
    // The loop runs over a copy, since each removal changes the page's own list while it would be
    // walked. The menu is shown for each record before its command, because the command acts on
    // the record the menu was opened for.
    for (const CCadFileInfoPtr& record : CadFileInfoVector(recent->AllRecords())) {
        recent->ShowContextMenu(POINT{200, 200}, record);
        recent->OnMenuCommand(3);
    }
    EXPECT_TRUE(recent->AllRecords().empty());
    EXPECT_EQ(recent->HintText(), L"无最近记录");
    EXPECT_TRUE(HasThumbnail(W(fav)));
    EXPECT_FALSE(HasThumbnail(W(plain)));
    // Leaving the recent list does not touch the star, and the star is what keeps the thumbnail of
    // fav.dwg above.
    EXPECT_TRUE(m_store->IsCollected(W(fav)));
    // Without its record the menu does nothing.
    recent->OnMenuCommand(1);
    // The last removal used up the record, so the command that opens a drawing has nothing to
    // open.
    EXPECT_TRUE(m_opened.empty());
}

TEST_F(HomePageTest, TheSearchBoxOpensOnPressAndShowsItsPlaceholderWhenLeftEmpty) {
    const auto drawing = CopyDrawing("example_2018.dwg", m_dir / "sb" / "floorplan.dwg");
    m_store->AddBrowseRecord(W(drawing));
    CPVHomePage* home = Home();
    CBrowseDocRecords* recent = home->Browse();
    auto* label = dynamic_cast<CXStatic*>(recent->Element(L"stSearchBRec"));
    auto* edit = dynamic_cast<CXEdit*>(recent->Element(L"edSearchBRec"));
    // Null for a missing element as well as for one of another type, so this check covers both
    // before either pointer is used.
    ASSERT_TRUE(label && edit);
    EXPECT_TRUE(label->OwnVisible());
    EXPECT_FALSE(edit->OwnVisible());
    // The press of the button is enough to swap label and edit; no release or click is sent.
    recent->OnEvent(kFrameEventLButtonDown, recent->Element(L"dpSearchBRec"), 0);
    EXPECT_TRUE(edit->OwnVisible());
    EXPECT_FALSE(label->OwnVisible());
    edit->SetText(L"none");
    // The edit's change event alone runs the search again; unlike in the search test, nobody calls
    // Reload().
    recent->OnEvent(kEditEventChange, edit, 0);
    EXPECT_EQ(recent->HintText(), L"无匹配记录");
    // The table keeps the hint while nothing matches; only the buttons switch.
    recent->OnEvent(kButtonClick, recent->Element(L"btnShowList"), 0);
    EXPECT_EQ(dynamic_cast<CXButton*>(recent->Element(L"btnShowList"))->State, kStatePushed);
    EXPECT_FALSE(recent->Element(L"dpList")->OwnVisible());
    edit->SetText(L"");
    recent->OnEvent(kEditEventChange, edit, 0);
    // An empty search matches all records, and the table chosen while nothing matched comes into
    // view now, so the choice was kept behind the hint.
    EXPECT_TRUE(recent->Element(L"dpList")->OwnVisible());
    // The focus goes elsewhere: the edit reports it and the label comes back.
    ::SetFocus(CPVMainFrame::GetInstance()->m_hWnd);
    td::PumpUntilIdle();
    EXPECT_TRUE(label->OwnVisible());
    EXPECT_FALSE(edit->OwnVisible());
    // The edit was emptied before it lost the focus, so the label shows its placeholder and no
    // search text.
    EXPECT_EQ(label->GetText(), L"搜索最近打开的图纸");
}

}  // namespace
}  // namespace np::viewer::testing

namespace np::viewer::testing {
namespace {

TEST_F(HomePageTest, APathLongerThanItsBoxShowsItsEnd) {
    Home();
    const auto deep =
        MakeFolder("a-rather-long-folder-name/another-long-folder-name/and-one-more-level/last", {});
    Go(Location(deep));
    CXFrame* box = Local()->Element(L"dpTBPathFrame");
    CXFrame* path = Local()->Element(L"dpTBPath");
    ASSERT_TRUE(box && path);
    // Narrow enough that the path of four long levels cannot fit; the assertion below makes sure
    // of that before the margin is judged.
    Local()->SetPanelSize(600, 500);
    const RECT gaps = dynamic_cast<CXDockPanel*>(box)->GetGaps();
    // The room for the path is the width of its box less the gaps at both sides.
    const int room = box->GetWidth() - gaps.left - gaps.right;
    ASSERT_GT(path->GetWidth(), room);
    // The difference is negative, which moves the path to the left. With room for 300 and a path
    // of 420 the margin is -120: the first 120 are cut off and the last crumb ends at the right
    // edge.
    EXPECT_EQ(path->GetMargin().left, room - path->GetWidth());
    EXPECT_EQ(Local()->Crumbs().back()->GetText(), L"last");
    // Wide enough again: the path starts at the left.
    Local()->SetPanelSize(4000, 500);
    EXPECT_EQ(path->GetMargin().left, 0);
}

}  // namespace
}  // namespace np::viewer::testing

namespace np::viewer::testing {
namespace {

// The menu item of a command, or null.
CXMenuItem2* MenuItem(CXMenuEx* menu, int command) {
    // A null menu gives null items, and the loop then does not run, so a caller may pass a menu
    // that was not opened and gets null back.
    CXDockPanel* items = menu ? menu->GetItemsPanel() : nullptr;
    for (int i = 0; items && i < items->GetChildCount(); ++i) {
        // Children of another kind fail the cast and are passed over; the command is the item's
        // data.
        if (auto* item = dynamic_cast<CXMenuItem2*>(items->GetChild(i)); item && item->GetData() == command) {
            return item;
        }
    }
    return nullptr;
}

TEST_F(HomePageTest, TheSortMenuMarksTheKeyAndTheItemMenuActsOnItsDrawing) {
    CPVHomePage* home = Home();
    Click(home->Button(L"btnShowLocal"));
    const auto folder = MakeFolder("menus", {"b.dwg", "a.dxf", "a.dwg"});
    Go(Location(folder));
    Click(Local()->Button(L"btnSort"));
    CXMenuEx* sort = Local()->SortMenu();
    ASSERT_NE(sort, nullptr);
    for (int key = 1; key <= 4; ++key) {
        CXMenuItem2* item = MenuItem(sort, key);
        ASSERT_NE(item, nullptr) << key;
        // Just the key in use carries an icon, and a fresh panel sorts by name, which is key 1.
        EXPECT_EQ(item->IconImage != nullptr, key == 1) << key;
    }
    // Chosen as an item of the open menu and not through SetSortKey(), so the way from the menu to
    // the list is covered as well.
    sort->ChooseItem(MenuItem(sort, 3));
    td::PumpUntilIdle();
    EXPECT_EQ(Shown(), (std::vector<std::wstring>{L"a.dwg", L"b.dwg", L"a.dxf"}));
    EXPECT_EQ(Local()->Button(L"btnSort")->StateText(0), L"排序：类型");
    // The more button of a drawing row opens the item menu below it; 打开图纸 opens that drawing.
    Local()->ListFrame()->ScrollArea()->Relayout();
    // After the sort by type the rows are a.dwg, b.dwg, a.dxf, so row 1 is b.dwg.
    CLocalFileListItem* row = Local()->ListFrame()->List()->Rows().at(1).p;
    row->OnEvent(kButtonClick, row->More(), 0);
    CXMenuEx* menu = Local()->ItemMenu();
    ASSERT_NE(menu, nullptr);
    // A drawing's menu also has the delete command, which is 3 here while the same number means
    // type in the sort menu.
    ASSERT_NE(MenuItem(menu, 3), nullptr);
    menu->ChooseItem(MenuItem(menu, 1));
    td::PumpUntilIdle();
    EXPECT_EQ(m_opened, std::vector<std::wstring>{W(folder) + L"\\b.dwg"});
}

TEST_F(HomePageTest, TheRecordMenuOffersItsCommandsAndRemovesFromRecents) {
    const auto drawing = CopyDrawing("example_2018.dwg", m_dir / "rm2" / "menu.dwg");
    m_store->AddBrowseRecord(W(drawing));
    CPVHomePage* home = Home();
    ASSERT_TRUE(td::PumpUntil([&] { return home->Browse()->Preview()->Cards().size() == 1; }));
    CPreviewListItem* card = home->Browse()->Preview()->Cards().begin()->second.p;
    // The right click on a card is what opens the menu for its record; the test reads the menu
    // from the page afterwards.
    card->OnEvent(kButtonRightClick, card->CardButton(), 0);
    CXMenuEx* menu = home->Browse()->Menu();
    ASSERT_NE(menu, nullptr);
    ASSERT_NE(MenuItem(menu, 1), nullptr);
    ASSERT_NE(MenuItem(menu, 2), nullptr);
    ASSERT_NE(MenuItem(menu, 3), nullptr);
    // The trailing blank is part of the item's text and of the comparison.
    EXPECT_EQ(MenuItem(menu, 3)->TextLabel->GetText(), L"从最近移除 ");
    menu->ChooseItem(MenuItem(menu, 3));
    td::PumpUntilIdle();
    EXPECT_FALSE(m_store->IsInBrowseRecords(W(drawing)));
    EXPECT_EQ(home->Browse()->HintText(), L"无最近记录");
}

// The sibling viewer's plug-in (the tests' own build, signed with a key the test trusts) installed where
// the main window looks for it when it is first shown; it writes each method it is asked for to a file.
class FeedbackTest : public HomePageTest {
protected:
    // The base runs first, because it sets up what the paths below rest on. Library, signature and
    // registry entry must all be in place when the test calls Home(), as the plug-in is loaded
    // when the main window is first shown.
    void SetUp() override {
        HomePageTest::SetUp();
        namespace fs = std::filesystem;
        const fs::path install = m_dir / "Pixmere";
        const fs::path library = install / "Utils" / "Plugin" / "PluginSDK64.so";
        fs::create_directories(library.parent_path());
        fs::copy_file(std::string(NP_TEST_PLUGIN_DIR) + "/online_test_plugin_good.so", library);
        Json::Value statement;
        // The statement is made from the copied library, so the copy has to exist by now; it is
        // written beside it under the same name with .sig added.
        CArchiveSigner::Put(m_signer.Statement("PluginSDK64.so", library), statement);
        std::ofstream(library.string() + ".sig") << CArchiveSigner::Compact(statement);
        const std::wstring folder = W(install);
        // The registry takes the size in bytes with the closing null. A folder of 10 characters
        // gives 11 times the size of wchar_t, which is 44 bytes where that is 4.
        ASSERT_EQ(WriteRegString(HKEY_LOCAL_MACHINE, kPixmereAppPathsKey, L"Path", folder,
                                 static_cast<DWORD>((folder.size() + 1) * sizeof(wchar_t))),
                  0);
        ::setenv("NP_TEST_PLUGIN_REQUESTS", Requests().c_str(), 1);
    }
    void TearDown() override {
        // Unloaded before the base is torn down, in the reverse of the order in SetUp().
        CPictoraSDK::GetInstance()->UnloadPlugin();
        ::unsetenv("NP_TEST_PLUGIN_REQUESTS");
        HomePageTest::TearDown();
    }
    // One path for both sides: SetUp() hands it to the plug-in through the environment and Asked()
    // reads it back.
    std::string Requests() const { return (m_dir / "plugin-requests.txt").string(); }
    // The whole file as text. Before the first request the file may be missing, which gives an
    // empty string.
    std::string Asked() const {
        std::ifstream in(Requests());
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // Declared before m_trust, which is built from it; members are built in the order of their
    // declaration and destroyed in reverse. Both exist before SetUp() signs anything, and the
    // trust lasts as long as the fixture.
    CArchiveSigner m_signer;
    CArchiveSigner::TTrust m_trust{m_signer};
};

// The home page, the document frame's main menu and the help row of its tool bar each hand feedback to
// the plug-in, which answers from its own thread.
TEST_F(FeedbackTest, EveryFeedbackCommandAsksThePlugInToLaunchItsFeedback) {
    CPVHomePage* home = Home();
    ASSERT_NE(home, nullptr);
    CPictoraSDK* sdk = CPictoraSDK::GetInstance();
    ASSERT_TRUE(sdk->IsLoaded());
    ASSERT_NE(home->Button(L"btnFeedback"), nullptr);
    Click(home->Button(L"btnFeedback"));
    // The requests add up in the file, so each later check expects one line more than the one
    // before.
    EXPECT_EQ(Asked(), "request/launch_feedback\n");
    // A request stays pending until its answer, given on the plug-in's own thread, has come in;
    // hence the pump.
    EXPECT_TRUE(td::PumpUntil([&] { return sdk->PendingCount() == 0; }));

    // A drawing has to be open, since the other two commands sit in the document frame.
    ASSERT_NE(OpenAndWait(W(CopyDrawing("example_2018.dwg", m_dir / "fb" / "plan.dwg"))), nullptr);
    CMDIDocFrame* frame = CPVMainFrame::GetInstance()->GetDocFrame();
    CDocMenuBar* bar = frame->GetMenuBar();
    ASSERT_NE(bar, nullptr);
    bar->ShowMainMenu();
    td::PumpUntilIdle();
    CDocMainMenu* menu = bar->GetMainMenu();
    ASSERT_NE(menu, nullptr);
    ASSERT_NE(menu->FindButton(L"btnFeedback"), nullptr);
    // Handed straight to the menu's handler, and below to the tool bar's, so neither control needs
    // to be in view.
    menu->OnControlEvent(kButtonClick, menu->FindButton(L"btnFeedback"), 0);
    td::PumpUntilIdle();
    EXPECT_EQ(Asked(), "request/launch_feedback\nrequest/launch_feedback\n");

    CDocToolBar* tools = frame->GetToolBar();
    ASSERT_NE(tools, nullptr);
    ASSERT_NE(tools->FindButton(L"btnHFeedback"), nullptr);
    tools->OnButtonEvent(kButtonClick, tools->FindButton(L"btnHFeedback"), 0);
    td::PumpUntilIdle();
    EXPECT_EQ(Asked(), "request/launch_feedback\nrequest/launch_feedback\nrequest/launch_feedback\n");
    // Waits for the remaining answers too, so none is outstanding when TearDown() unloads the
    // plug-in.
    EXPECT_TRUE(td::PumpUntil([&] { return sdk->PendingCount() == 0; }));
}

}  // namespace
}  // namespace np::viewer::testing
