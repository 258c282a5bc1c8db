// The string combo box: strings added without regard to case, the list built from its skin, row count
// and width, and the events of a pick.
#include <gtest/gtest.h>

#include "controls/XComboBox.h"
#include "controls/tests/ControlsTestSupport.h"

namespace np::controls::testing {
namespace {

// Drives a CXComboBox in a host window with simulated mouse clicks and checks its strings, the
// size of its drop list and the events it fires. MakeBox puts the box on the host's root and hooks
// up the recorder; Open clicks the box and Pick clicks a row of the open list. Both pump messages
// until idle, so the assertions see the finished state. The recorder is not cleared during a test,
// so later expectations include the ids of earlier picks.
class XComboBoxTest : public ControlsUiTest {
protected:
    // The strings are numbered from 0, so "选项3" is also row 3. Layout and pumping come last
    // because Open clicks at the box's screen centre, which needs its final place.
    XPtr<CXComboBox> MakeBox(int count, int maxVisible) {
        MakeHost();
        XPtr<CXComboBox> box(new CXComboBox());
        box->SetDockType(kDockAbsolute2);
        box->SetRect(RECT{0, 0, 160, 28}, false);
        box->SetMargin(RECT{20, 20, 0, 0}, false);
        ApplyComboBoxLook(box.p);
        box->SetMaxVisibleItems(maxVisible);
        m_root->AddChild(static_cast<CXFrame*>(box.p));
        for (int i = 0; i < count; ++i) {
            box->AddString(L"选项" + std::to_wstring(i));
        }
        box->AddEventObserver(kComboTextChanged, &m_events);
        box->AddEventObserver(kComboSameText, &m_events);
        m_root->RelayoutTree();
        td::PumpUntilIdle();
        return box;
    }
    void Open(CXComboBox* box) {
        const POINT p = ScreenCentre(box);
        td::Click(p.x, p.y);
        td::PumpUntilIdle();
    }
    // The list has to be open already; without one the ASSERT ends this helper before a null list
    // is used.
    void Pick(CXComboBox* box, int row) {
        ASSERT_NE(box->DropList(), nullptr);
        const POINT p = ScreenCentre(box->DropList()->Rows()[std::size_t(row)]->Button.p);
        td::Click(p.x, p.y);
        td::PumpUntilIdle();
    }
    struct TEvents : IEventObserver {
        std::vector<int> ids;
        UINT OnEvent(int id, CXElement*, INT_PTR) override { return ids.push_back(id), 0u; }
        UINT OnElementEvent(int id, CXElement*, INT_PTR) override { return ids.push_back(id), 0u; }
    } m_events;
};

TEST_F(XComboBoxTest, StringsDifferingOnlyInCaseAreOne) {
    XPtr<CXComboBox> box = MakeBox(0, 10);
    box->AddString(L"a4");
    box->AddString(L"A4");
    box->AddString(L"A3");
    EXPECT_EQ(box->Strings(), (std::vector<std::wstring>{L"a4", L"A3"}));
}

TEST_F(XComboBoxTest, ThirtyStringsShowTenRowsAndScroll) {
    XPtr<CXComboBox> box = MakeBox(30, 10);
    box->SetText(L"选项3");
    Open(box.p);
    ASSERT_NE(box->DropList(), nullptr);
    RECT r{};
    ::GetWindowRect(box->DropList()->m_hWnd, &r);
    // The height follows the ten visible rows, 10 * 24 + 8 = 248, although the list holds all
    // thirty.
    EXPECT_EQ(r.bottom - r.top, 10 * 24 + 8);
    EXPECT_EQ(r.right - r.left, 160);
    EXPECT_EQ(int(box->DropList()->Rows().size()), 30);
    EXPECT_EQ(box->PickedIndex(), 3);
    EXPECT_EQ(box->DropList()->GetCurSel(), 3);
    ASSERT_NE(box->DropList()->ScrollFrame(), nullptr);
    ASSERT_NE(box->DropList()->ScrollFrame()->GetVScrollBar(), nullptr);
}

TEST_F(XComboBoxTest, PicksFireChangedOrSameText) {
    XPtr<CXComboBox> box = MakeBox(3, 10);
    box->SetText(L"Custom");
    Open(box.p);
    EXPECT_EQ(box->PickedIndex(), -1) << "a text matching no string marks no row";
    Pick(box.p, 1);
    EXPECT_EQ(box->GetText(), L"选项1");
    EXPECT_EQ(m_events.ids, std::vector<int>{kComboTextChanged});
    // Strings added later show only after a reset.
    box->AddString(L"后加");
    Open(box.p);
    EXPECT_EQ(int(box->DropList()->Rows().size()), 3);
    Pick(box.p, 1);
    EXPECT_EQ(m_events.ids, std::vector<int>{kComboTextChanged}) << "the marked row fires nothing";
    box->ResetContent();
    box->AddString(L"x");
    box->AddString(L"X1");
    box->SetText(L"X");
    Open(box.p);
    Pick(box.p, 0);
    // The box held "X" and the pick was "x": a text differing only in case fires kComboSameText,
    // whereas the marked row picked earlier added no id.
    EXPECT_EQ(m_events.ids, (std::vector<int>{kComboTextChanged, kComboSameText}));
}

TEST_F(XComboBoxTest, AutoWidthIsBetweenTheBoxAndThreeTimesIt) {
    XPtr<CXComboBox> box = MakeBox(0, 10);
    box->SetAutoListWidth(1);
    box->AddString(std::wstring(200, L'长'));
    Open(box.p);
    RECT r{};
    ::GetWindowRect(box->DropList()->m_hWnd, &r);
    // 200 wide characters need far more room than the limit, so the width stops at 3 * 160 = 480.
    EXPECT_EQ(r.right - r.left, 480);
}

}  // namespace
}  // namespace np::controls::testing
