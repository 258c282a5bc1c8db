// The drawing list: only the rows in view exist, the ends of a long list, deleting and checking rows
// against the shared selection, the state texts and buttons, open-folder and the row size by UI scale.
#include "converter/lists/PCDocList.h"

#include <cstdlib>

#include "converter/tests/ConverterTestSupport.h"

namespace np::converter::testing {
namespace {

// Builds a CPCDocList inside a scroll frame, gives it file records and a selection map shared with
// the test, and reads back the rows it makes for the current scroll offset. Make has to come
// before SetFiles, which lays the list out at offset 0, since rows are looked up after a layout.
// Rows are then driven through their own buttons, checkbox and SetState, and the events they raise
// come back through the action callback into m_actions.
TPCDocFileVector Files(int count, int state = pcds_none) {
    TPCDocFileVector files;
    for (int i = 0; i < count; ++i) {
        auto f = std::make_shared<TPCDocFileInfo>();
        f->strFileName = L"图纸" + std::to_wstring(i) + L".dwg";
        f->strFilePath = L"C:\\d\\" + f->strFileName;
        f->nState = state;
        files.push_back(f);
    }
    return files;
}

class PCDocListTest : public ConverterTest {
protected:
    // A list in a scroll frame whose view is height pixels high.
    void Make(int height) {
        m_parent = new CXFrame();
        m_parent->SetRect(RECT{0, 0, 800, height}, false);
        m_scroll = new CXScrollFrame();
        m_scroll->SetParent(m_parent.p);
        m_scroll->SetRect(RECT{0, 0, 800, height}, false);
        m_list = new CPCDocList();
        m_list->Create(m_scroll.p, L"转换");
        m_list->SetDockType(kDockTop);
        m_scroll->SetContent(m_list.p);
        // The size of the map is taken at the moment of the call, so a test can tell whether the
        // list changed the selection before or after it reported.
        m_list->SetActionCallback([this](int index, PCDocListItemEvent action) {
            m_actions.push_back({index, action});
            m_selectedAtCallback = m_selection->size();
        });
        m_parent->SetParentVisible(true);
    }
    void SetFiles(const TPCDocFileVector& files) {
        m_files = files;
        // The list gets the pointer and not a copy of the map, so an entry a row adds or removes
        // shows in m_selection too.
        m_list->SetFiles(files, m_selection);
        Layout(0);
    }
    void Layout(int offset) {
        // The frame is laid out before the position is set and again after it, and the list comes
        // last, so its rows are matched against the new offset.
        m_scroll->Relayout();
        m_scroll->SetVScrollPos(offset);
        m_scroll->Relayout();
        m_list->Relayout();
    }

    XPtr<CXFrame> m_parent;
    XPtr<CXScrollFrame> m_scroll;
    XPtr<CPCDocList> m_list;
    TPCDocFileVector m_files;
    TPCDocSelectionPtr m_selection = std::make_shared<TPCDocSelection>();
    std::vector<std::pair<int, PCDocListItemEvent>> m_actions;
    size_t m_selectedAtCallback = 0;
};

TEST_F(PCDocListTest, AnEmptyListHasNoRowsAndNoHeight) {
    Make(400);
    SetFiles({});
    EXPECT_TRUE(m_list->Rows().empty());
    EXPECT_EQ(m_list->GetChildCount(), 0);
    EXPECT_EQ(m_list->GetDesiredSize().cy, 0);
    EXPECT_EQ(m_list->GetVisibleItem(0), nullptr);
}

TEST_F(PCDocListTest, AThousandFilesKeepOnlyTheRowsInViewAndTheEndShowsTheLastRecord) {
    Make(400);
    SetFiles(Files(1000));
    EXPECT_EQ(m_list->GetDesiredSize().cy, 40000);
    // Ten rows of 40 fill the 400 pixels; the eleventh, starting at the lower edge, is made as
    // well.
    ASSERT_EQ(m_list->Rows().size(), 11u);
    EXPECT_EQ(m_list->Rows().begin()->first, 0);
    CPCDocListItem* second = m_list->GetVisibleItem(1);
    ASSERT_NE(second, nullptr);
    // A scroll of less than a row reuses the rows that stay in view.
    Layout(20);
    // Same address, so the row was kept and not built again: at offset 20 row 1 still spans 40 to
    // 80, inside the view of 20 to 420.
    EXPECT_EQ(m_list->GetVisibleItem(1), second);
    size_t most = 0;
    // 137 is no multiple of 40, so the view starts at changing points inside a row: offset 137
    // begins 17 pixels into row 3 and ends at 537 in row 13, eleven rows. The last step is 39593,
    // so the end at 39600 is laid out separately below.
    for (int offset = 0; offset <= 40000 - 400; offset += 137) {
        Layout(offset);
        most = std::max(most, m_list->Rows().size());
        EXPECT_EQ(static_cast<size_t>(m_list->GetChildCount()), m_list->Rows().size());
    }
    EXPECT_LE(most, 11u);
    Layout(40000 - 400);
    ASSERT_FALSE(m_list->Rows().empty());
    CPCDocListItem* last = m_list->Rows().rbegin()->second.p;
    // The row map is ordered by index, so its last entry is the lowest row in view; at offset
    // 39600 that view covers rows 990 to 999.
    EXPECT_EQ(m_list->Rows().rbegin()->first, 999);
    EXPECT_EQ(last->m_fileInfo, m_files.back());
    EXPECT_EQ(last->m_stName->GetText(), L"图纸999.dwg");
    EXPECT_EQ(last->GetRect().top, 999 * 40);
}

TEST_F(PCDocListTest, DeletingTheLastRowCallsBackWithItsIndexAndItsRowGoes) {
    Make(400);
    SetFiles(Files(3));
    CPCDocListItem* row = m_list->GetVisibleItem(2);
    ASSERT_NE(row, nullptr);
    // The click takes the record out of Files() directly, while the rows are checked after the
    // next layout. The row pointer is not used again, as the row may be gone by then.
    row->m_btnDelete->OnClick();
    ASSERT_EQ(m_actions.size(), 1u);
    EXPECT_EQ(m_actions[0], std::make_pair(2, pcdle_delete));
    EXPECT_EQ(m_list->Files().size(), 2u);
    m_list->Relayout();
    EXPECT_EQ(m_list->GetVisibleItem(2), nullptr);
    EXPECT_EQ(m_list->Rows().size(), 2u);
}

TEST_F(PCDocListTest, CheckingARowChangesTheSharedSelectionBeforeThePanelHearsOfIt) {
    Make(400);
    TPCDocFileVector files = Files(2);
    for (const auto& f : files) {
        m_selection->emplace(f.get(), f);
    }
    SetFiles(files);
    CPCDocListItem* row = m_list->GetVisibleItem(1);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->m_ckSelect->CheckValue, kChecked) << "built checked from the map";
    row->m_ckSelect->Toggle();
    np::win::test::PumpUntilIdle();
    ASSERT_EQ(m_actions.size(), 1u);
    EXPECT_EQ(m_actions[0], std::make_pair(1, pcdle_selchanged));
    EXPECT_EQ(m_selectedAtCallback, 1u) << "removed before the callback";
    EXPECT_EQ(m_selection->count(files[1].get()), 0u);
    row->m_ckSelect->Toggle();
    np::win::test::PumpUntilIdle();
    EXPECT_EQ(m_selectedAtCallback, 2u) << "inserted before the callback";
}

TEST_F(PCDocListTest, EachStateShowsItsTextColourAndButtonAndOtherValuesChangeNothing) {
    Make(400);
    SetFiles(Files(1));
    // One row runs through all the states, so a button left visible from the state before would be
    // caught.
    CPCDocListItem* row = m_list->GetVisibleItem(0);
    ASSERT_NE(row, nullptr);
    const struct {
        int state;
        const wchar_t* text;
        COLORREF color;
        CXButton* shown;
    } cases[] = {
        {pcds_none, L"待转换", RGB(102, 102, 102), row->m_btnConvert.p},
        {pcds_converting, L"转换中...", RGB(7, 190, 139), nullptr},
        {pcds_success, L"转换成功", RGB(7, 190, 139), row->m_btnOpenFolder.p},
        {pcds_fail, L"转换失败", RGB(255, 83, 83), row->m_btnRetry.p},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.state);
        row->SetState(c.state);
        EXPECT_EQ(row->m_stState->GetText(), c.text);
        EXPECT_EQ(row->m_stState->NormalColor, c.color);
        EXPECT_EQ(row->m_dpActionBox->OwnVisible(), c.shown != nullptr);
        for (CXButton* b : {row->m_btnConvert.p, row->m_btnOpenFolder.p, row->m_btnRetry.p}) {
            // While converting, the box itself is hidden, so the flags of the buttons inside it
            // are left open.
            if (c.shown) {
                EXPECT_EQ(b->OwnVisible(), b == c.shown);
            }
        }
        if (c.shown) {
            EXPECT_EQ(row->m_dpActionBox->GetWidth(), c.shown->GetWidth());
        }
        EXPECT_TRUE(row->m_btnDelete->OwnVisible());
    }
    // Starting from a known state shows that a value outside the four leaves text and button as
    // they were, with no fallback to the first state.
    row->SetState(pcds_fail);
    for (int odd : {-1, 4, 99}) {
        row->SetState(odd);
        EXPECT_EQ(row->m_stState->GetText(), L"转换失败");
        EXPECT_TRUE(row->m_btnRetry->OwnVisible());
    }
}

TEST_F(PCDocListTest, ConvertAndRetryButtonsReportTheirRow) {
    Make(400);
    SetFiles(Files(3, pcds_fail));
    m_list->GetVisibleItem(1)->m_btnRetry->OnClick();
    // OnClick is called directly, so it works on a button the failed state does not show. Two
    // different rows are used so that a fixed or swapped index would fail.
    m_list->GetVisibleItem(2)->m_btnConvert->OnClick();
    ASSERT_EQ(m_actions.size(), 2u);
    EXPECT_EQ(m_actions[0], std::make_pair(1, pcdle_retry));
    EXPECT_EQ(m_actions[1], std::make_pair(2, pcdle_convert));
}

TEST_F(PCDocListTest, OpenFolderAsksTheFileManagerOnlyForAWrittenFile) {
    // The desktop's file manager is reached on the session bus: a stand-in records what it is asked.
    const fs::path bin = m_dir / "bin";
    fs::create_directories(bin);
    const fs::path asked = m_dir / "asked";
    WriteText(bin / "dbus-send", "#!/bin/sh\necho \"$@\" >> '" + asked.string() + "'\nexit 0\n");
    fs::permissions(bin / "dbus-send", fs::perms::owner_all);
    // getenv may return null, from which a std::string must not be built.
    const std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    ::setenv("PATH", (bin.string() + ":" + oldPath).c_str(), 1);
    Make(400);
    TPCDocFileVector files = Files(2, pcds_success);
    WriteText(m_dir / "out.dwg", "x");
    files[1]->strOutputPath = W(m_dir / "out.dwg");
    SetFiles(files);
    m_list->GetVisibleItem(0)->m_btnOpenFolder->OnClick();
    EXPECT_FALSE(fs::exists(asked)) << "nothing is opened for an empty output path";
    m_list->GetVisibleItem(1)->m_btnOpenFolder->OnClick();
    ::setenv("PATH", oldPath.c_str(), 1);
    // No wait before this check: the command has to have run by the time OnClick returns.
    ASSERT_TRUE(fs::exists(asked));
    const std::string request = Slurp(asked);
    EXPECT_NE(request.find("ShowItems"), std::string::npos) << request;
    EXPECT_NE(request.find("out.dwg"), std::string::npos) << request;
    EXPECT_TRUE(m_actions.empty()) << "open-folder fires no row event";
}

TEST_F(PCDocListTest, RowsFollowTheUiScale) {
    for (const auto& [percent, w, h] : {std::tuple{100, 746, 40}, {150, 1119, 60}, {200, 1492, 80}}) {
        SCOPED_TRACE(percent);
        // The scale is set before the list is built, and each pass builds new elements: 746 by 40
        // at 100 percent becomes 1119 by 60 at 150.
        SetScale(percent);
        Make(600);
        SetFiles(Files(2));
        EXPECT_EQ(m_list->RowSize().cx, w);
        EXPECT_EQ(m_list->RowSize().cy, h);
        CPCDocListItem* row = m_list->GetVisibleItem(1);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->GetWidth(), w);
        EXPECT_EQ(row->GetHeight(), h);
        EXPECT_EQ(row->GetRect().top, h);
        EXPECT_EQ(m_list->GetDesiredSize().cy, 2 * h);
    }
}

}  // namespace
}  // namespace np::converter::testing
