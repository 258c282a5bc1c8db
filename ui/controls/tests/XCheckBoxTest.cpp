#include "ui/controls/XCheckBox.h"

#include <vector>

#include "ui/core/SkinLoader.h"
#include "ui/tests/UiTestSupport.h"

namespace {

using np::ui::testing::ScreenPoint;
using np::ui::testing::UiTest;
namespace wt = np::win::test;

class XCheckBoxTest : public UiTest {
protected:
    void Build(const std::string& attributes) {
        const std::string xml = R"(<?xml version="1.0" encoding="utf-8"?>
<Skin><Wnd Name="Main"><Children>
  <CXDockPanel Name="root"><Children>
    <CXCheckBox Name="box" DockType="6" Rect="10,10,160,30" Margin="10,10,0,0" Text="显示图层" )" +
                                attributes + R"(>
      <Properties>
        <CheckNormal><CXBrush Color="0,128,0"/></CheckNormal>
        <UnCheckNormal><CXBrush Color="128,0,0"/></UnCheckNormal>
        <HalfCheckNormal><CXBrush Color="0,0,128"/></HalfCheckNormal>
      </Properties>
    </CXCheckBox>
  </Children></CXDockPanel>
</Children></Wnd></Skin>)";
        m_holder = new CXDockPanel();
        ASSERT_EQ(LoadSkinElementFromText(xml, "Main", m_holder.p), S_OK);
        CXFrame* found = nullptr;
        m_holder->FindChild(L"box", &found);
        m_box.Attach(dynamic_cast<CXCheckBox*>(found));
        ASSERT_TRUE(m_box);
        m_box->AddEventObserver(kAsyncChangeEvent, &m_observer);
        RECT r{100, 100, 300, 200};
        m_window.Create(nullptr, &r, L"check", WS_POPUP | WS_VISIBLE);
        m_window.SetRootFrame(m_holder->GetChild(0));
        m_window.FlushPendingLayouts();
        wt::PumpUntilIdle();
        m_changes = 0;
    }
    void TearDown() override {
        if (m_box) {
            m_box->RemoveEventObserver(kAsyncChangeEvent, &m_observer);
        }
        UiTest::TearDown();
    }
    UINT OnChange(int, CXElement*, INT_PTR) {
        ++m_changes;
        return 0;
    }
    POINT LabelPoint() {
        const RECT r = m_box->Label->GetHostRect();
        return ScreenPoint(m_window.m_hWnd, r.left + 10, (r.top + r.bottom) / 2);
    }
    void ClickLabel() {
        const POINT p = LabelPoint();
        wt::Click(p.x, p.y);
        wt::PumpUntilIdle();
    }

    CXWindow m_window;
    XPtr<CXDockPanel> m_holder;
    XPtr<CXCheckBox> m_box;
    int m_changes = 0;
    TXEventObserverObj<XCheckBoxTest> m_observer{this, &XCheckBoxTest::OnChange};
};

TEST_F(XCheckBoxTest, SkinBuildsTheIconAndLabelAndShowsTheStateImage) {
    Build("Check=\"true\"");
    EXPECT_EQ(m_box->CheckValue, kChecked);
    EXPECT_EQ(m_box->Label->GetText(), L"显示图层");
    EXPECT_EQ(m_box->Icon->GetRect().right, 15);
    EXPECT_EQ(m_box->Icon->Bkg[0].p, m_box->Images[0].p);
    const RECT icon = m_box->Icon->GetHostRect();
    const auto image = wt::CaptureWindow(m_window.m_hWnd);
    EXPECT_EQ(image.At(icon.left + 2, icon.top + 2) & 0xFFFFFF, 0x008000u);
}

TEST_F(XCheckBoxTest, OnlyExactTrueChecksAndAnUnchangedValuePostsNothing) {
    Build("Check=\"True\"");
    EXPECT_EQ(m_box->CheckValue, kUnchecked);
    EXPECT_EQ(m_changes, 0);
    PropertyMap map;
    map["Check"].Text = L"true";
    m_box->SetProperties(&map);
    EXPECT_EQ(m_changes, 0) << "announced later, not during the call";
    wt::PumpUntilIdle();
    EXPECT_EQ(m_changes, 1);
    m_box->SetProperties(&map);
    wt::PumpUntilIdle();
    EXPECT_EQ(m_changes, 1);
}

TEST_F(XCheckBoxTest, ClickRules) {
    struct Case {
        const char* name;
        int start;
        bool radio;
        bool keep;
        int after;
        int changes;
    };
    const Case cases[] = {
        {"unchecked", kUnchecked, false, false, kChecked, 1},
        {"checked", kChecked, false, false, kUnchecked, 1},
        {"half checked", kHalfChecked, false, false, kChecked, 1},
        {"radio checked", kChecked, true, false, kUnchecked, 1},
        {"kept checked", kChecked, false, true, kChecked, 0},
        {"kept unchecked", kUnchecked, false, true, kChecked, 1},
    };
    Build("");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_box->CheckValue = c.start;
        m_box->Radio = c.radio;
        m_box->KeepChecked = c.keep;
        m_box->ApplyStateImages();
        m_changes = 0;
        ClickLabel();
        EXPECT_EQ(m_box->CheckValue, c.after);
        EXPECT_EQ(m_changes, c.changes);
    }
}

TEST_F(XCheckBoxTest, ClickOnTheIconTogglesOnceAndReleaseOutsideChangesNothing) {
    Build("");
    const RECT icon = m_box->Icon->GetHostRect();
    const POINT p = ScreenPoint(m_window.m_hWnd, (icon.left + icon.right) / 2, (icon.top + icon.bottom) / 2);
    wt::Click(p.x, p.y);
    wt::PumpUntilIdle();
    EXPECT_EQ(m_box->CheckValue, kChecked);
    EXPECT_EQ(m_changes, 1);

    const POINT label = LabelPoint();
    wt::MoveMouse(label.x, label.y);
    wt::Press(wt::Button::Left);
    wt::PumpUntilIdle();
    wt::MoveMouse(label.x + 400, label.y + 300);
    wt::Release(wt::Button::Left);
    wt::PumpUntilIdle();
    EXPECT_EQ(m_box->CheckValue, kChecked);
    EXPECT_EQ(m_box->Icon->State, kStateNormal);
}

}  // namespace
