// The custom combo box base on the headless display: selection clamping, the size and place of the
// drop-down list, and picks made with injected clicks and wheel.
#include <gtest/gtest.h>

#include "controls/tests/ControlsTestSupport.h"

namespace np::controls::testing {
namespace {

// A box of text rows, as the derived boxes build them.
class CTextBox : public CCstmComboBoxBase {
public:
    // Called by the base for a pick. Each call is recorded, so picked also shows a pick that was
    // reported twice or not at all.
    bool OnItemSelected(int index) override {
        picked.push_back(index);
        return true;
    }
    // Place and SetListItemSize must come first, because the cell sizes are read here. The row
    // template is made before the face so that its cell id can be passed to the face cell; with
    // the shared id the base can show the text of the selected row on the face.
    void Build(CXFrame* parent, int count) {
        auto text = std::make_shared<TCCBTextAttr>();
        auto list = std::make_shared<CCCBItemTemplate>();
        nameCell = list->AddCell(POINT{8, 0}, SIZE{m_listItemWidth - 8, m_listItemHeight}, text);
        auto face = std::make_shared<CCCBItemTemplate>();
        face->AddCell(POINT{8, 0}, SIZE{GetWidth() - 8 - ArrowWidth(), GetHeight()}, text, nameCell);
        CreateFace(parent, face, list);
        for (int i = 0; i < count; ++i) {
            TCCBItem item;
            item[nameCell] = CellData(nameCell, nullptr, L"第" + std::to_wstring(i) + L"项");
            AddItem(item);
        }
    }
    std::vector<int> picked;
    unsigned long nameCell = 0;
};

class ComboBoxBaseTest : public ControlsUiTest {};

TEST_F(ComboBoxBaseTest, SetCurSelClampsWithoutAList) {
    MakeHost();
    XPtr<CTextBox> box(new CTextBox());
    Place(box.p, 20, 20, 160, 28);
    box->SetListItemSize(SIZE{160, 32}, true);
    box->Build(m_root.p, 3);
    box->SetCurSel(-5);
    EXPECT_EQ(box->GetCurSel(), 0);
    box->SetCurSel(99);
    EXPECT_EQ(box->GetCurSel(), 2);
    EXPECT_EQ(CellText(box.p, box->nameCell), L"第2项");
    // The current index again changes nothing, even when the face shows something else.
    box->ShowOnFace({{box->nameCell, CellData(box->nameCell, nullptr, L"别的")}});
    box->SetCurSel(2);
    EXPECT_EQ(CellText(box.p, box->nameCell), L"别的");
}

TEST_F(ComboBoxBaseTest, EmptyCellValuesLeaveWhatTheCellShows) {
    MakeHost();
    XPtr<CTextBox> box(new CTextBox());
    Place(box.p, 20, 20, 160, 28);
    box->SetListItemSize(SIZE{160, 32}, true);
    box->Build(m_root.p, 1);
    XPtr<CXBrush> red = MakeSolidBrush(0x0000FF);
    box->ShowOnFace({{box->nameCell, CellData(box->nameCell, red.p, L"甲")}});
    // A null brush and an empty text mean "no change", so a cell cannot be blanked this way.
    box->ShowOnFace({{box->nameCell, CellData(box->nameCell, nullptr, L"")}});
    EXPECT_EQ(CellText(box.p, box->nameCell), L"甲");
    EXPECT_EQ(CellBrushColor(box.p, box->nameCell), 0x0000FFu);
    // An id the item does not hold leaves its cell alone as well.
    box->ShowOnFace({{box->nameCell + 7, CellData(box->nameCell + 7, nullptr, L"乙")}});
    EXPECT_EQ(CellText(box.p, box->nameCell), L"甲");
}

TEST(CellTemplates, AutomaticIdsStartAt100AndExplicitOnesAreKept) {
    CCCBItemTemplate t;
    EXPECT_EQ(t.AddCell(POINT{0, 0}, SIZE{1, 1}, nullptr), 100u);
    EXPECT_EQ(t.AddCell(POINT{0, 0}, SIZE{1, 1}, nullptr, 42), 101u) << "below 100 takes the next automatic id";
    // An explicit id of 100 is kept without a check for duplicates, so the three cells end up with
    // two ids: 100, 101 and again 100.
    EXPECT_EQ(t.AddCell(POINT{0, 0}, SIZE{1, 1}, nullptr, 100), 100u) << "a face cell shares its row cell's id";
    EXPECT_EQ(t.Cells().size(), 3u);
}

struct TListCase {
    const char* name;
    int count;
    int maxVisible;
    int rowWidth;
    int expectRows;
    // True where rowWidth plus 8 of padding is below the 200 pixel face: 120 + 8 = 128 gives way
    // to 200, while 300 + 8 = 308 is used.
    bool expectFaceWidth;
};

TEST_F(ComboBoxBaseTest, ListIsSizedByRowsAndNeverNarrowerThanTheFace) {
    const TListCase cases[] = {
        {"all rows", 5, -1, 120, 5, true},
        {"zero means all", 5, 0, 120, 5, true},
        {"twelve of thirty", 30, 12, 300, 12, false},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.name);
        MakeHost();
        XPtr<CTextBox> box(new CTextBox());
        Place(box.p, 20, 20, 200, 28);
        box->SetListItemSize(SIZE{t.rowWidth, 32}, false);
        box->SetListPadding(RECT{4, 4, 4, 4}, false);
        box->SetMaxVisibleItems(t.maxVisible);
        box->Build(m_root.p, t.count);
        OpenList(box.p);
        CCstmComboBoxList* list = box->DropList();
        ASSERT_NE(list, nullptr);
        ASSERT_TRUE(::IsWindowVisible(list->m_hWnd));
        RECT r{};
        ::GetWindowRect(list->m_hWnd, &r);
        EXPECT_EQ(r.bottom - r.top, t.expectRows * 32 + 8);
        EXPECT_EQ(r.right - r.left, t.expectFaceWidth ? 200 : t.rowWidth + 8);
        const POINT face = ScreenCentre(box.p);
        // face.y is the centre, so adding 14, half the height, reaches the lower edge of the face.
        EXPECT_EQ(r.top, face.y + 14 + 2) << "2 pixels below the face";
        // Rows are made for all items, also for the 18 of 30 that do not fit.
        EXPECT_EQ(int(list->Rows().size()), t.count);
        // Each round makes a new host, and TearDown destroys just the last one, so the window has
        // to go here, while the box is still alive.
        box->ClearItems();
        ::DestroyWindow(m_host->m_hWnd);
    }
}

TEST_F(ComboBoxBaseTest, ThirtyRowsScrollAndAPickReportsTheRow) {
    MakeHost();
    XPtr<CTextBox> box(new CTextBox());
    Place(box.p, 20, 20, 200, 28);
    box->SetListItemSize(SIZE{200, 32}, false);
    box->SetMaxVisibleItems(12);
    box->Build(m_root.p, 30);
    OpenList(box.p);
    CCstmComboBoxList* list = box->DropList();
    ASSERT_NE(list, nullptr);
    CXVScrollBar* bar = list->ScrollFrame()->GetVScrollBar();
    ASSERT_NE(bar, nullptr);
    const POINT middle = ScreenCentre(list->Rows()[5].p);
    // The wheel acts on what lies under the cursor, so the mouse goes over a row first.
    td::MoveMouse(middle.x, middle.y);
    td::Wheel(-120);
    td::Wheel(-120);
    td::PumpUntilIdle();
    EXPECT_GT(list->Rows()[0]->GetHostRect().top, -1000);
    EXPECT_LT(list->Rows()[0]->GetHostRect().top, 0) << "the wheel scrolled the rows up";
    // The last row, scrolled into view, is picked like any other.
    for (int i = 0; i < 18; ++i) {
        // The 30 rows take 960 pixels and 384 of them are visible, so about 576 have to be
        // scrolled before ClickRow can hit the last row at its centre.
        td::Wheel(-120);
    }
    td::PumpUntilIdle();
    ClickRow(box.p, 29);
    EXPECT_EQ(box->picked, std::vector<int>{29});
    EXPECT_EQ(box->GetCurSel(), 29);
    EXPECT_FALSE(::IsWindowVisible(list->m_hWnd));
    EXPECT_EQ(CellText(box.p, box->nameCell), L"第29项");

    // The row that is already selected closes the list and reports nothing.
    OpenList(box.p);
    // ClickRow aims at the row's place on the screen, so the reopened list must show row 29
    // without further scrolling.
    ClickRow(box.p, 29);
    EXPECT_EQ(box->picked, std::vector<int>{29});
    EXPECT_FALSE(::IsWindowVisible(list->m_hWnd));
}

TEST_F(ComboBoxBaseTest, NearTheScreenBottomTheListShiftsIntoTheWorkArea) {
    // The host starts at y = 960, so the face runs from 1000 to 1028. A list of 392 pixels from
    // 1030 would end at 1422, so it is moved up to 648 and covers the face.
    MakeHost(300, 100, 100, 960);
    XPtr<CTextBox> box(new CTextBox());
    Place(box.p, 20, 40, 200, 28);
    box->SetListItemSize(SIZE{200, 32}, false);
    box->SetMaxVisibleItems(12);
    box->Build(m_root.p, 30);
    OpenList(box.p);
    RECT r{};
    ::GetWindowRect(box->DropList()->m_hWnd, &r);
    EXPECT_EQ(r.bottom, 1040) << "kept inside the work area";
    EXPECT_EQ(r.bottom - r.top, 12 * 32 + 8) << "rows and the usual padding";
}

TEST_F(ComboBoxBaseTest, AClickOnABoxWithoutItemsOpensNothing) {
    MakeHost();
    XPtr<CTextBox> box(new CTextBox());
    Place(box.p, 20, 20, 200, 28);
    box->SetListItemSize(SIZE{200, 32}, false);
    box->Build(m_root.p, 0);
    int clicks = 0;
    // Counts clicks to show that the click did reach the box; a click that missed would also leave
    // no list.
    struct TCounter : IEventObserver {
        int* n;
        UINT OnEvent(int, CXElement*, INT_PTR) override { return ++*n, 0; }
        UINT OnElementEvent(int, CXElement*, INT_PTR) override { return 0; }
    } counter;
    counter.n = &clicks;
    box->AddEventObserver(kFrameEventClick, &counter);
    OpenList(box.p);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(box->DropList(), nullptr);
    // The box was given a pointer to a local that is destroyed before the box, so the observer is
    // removed first.
    box->RemoveEventObserver(kFrameEventClick, &counter);
}

}  // namespace
}  // namespace np::controls::testing
