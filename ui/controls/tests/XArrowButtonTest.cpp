#include "ui/controls/XArrowButton.h"

#include <vector>

#include "ui/core/SkinLoader.h"
#include "ui/tests/UiTestSupport.h"

namespace {

using np::ui::testing::ScreenPoint;
using np::ui::testing::UiTest;
namespace wt = np::win::test;

class XArrowButtonTest : public UiTest {
protected:
    // A window whose tree comes from skin text with one split button in it.
    CXArrowButton* Load(const std::string& arrowAttributes) {
        const std::string xml = R"(<?xml version="1.0" encoding="utf-8"?>
<Skin><Wnd Name="Main"><Children>
  <CXDockPanel Name="root"><Children>
    <CXArrowButton Name="split" DockType="6" Rect="10,10,110,40" )" +
                                arrowAttributes + R"(>
      <Properties><RightBkgNormal><CXBrush Color="0,0,255"/></RightBkgNormal></Properties>
    </CXArrowButton>
  </Children></CXDockPanel>
</Children></Wnd></Skin>)";
        m_holder = new CXDockPanel();
        EXPECT_EQ(LoadSkinElementFromText(xml, "Main", m_holder.p), S_OK);
        CXFrame* split = nullptr;
        m_holder->FindChild(L"split", &split);
        XPtr<CXFrame> hold;
        hold.Attach(split);
        return dynamic_cast<CXArrowButton*>(split);
    }
    XPtr<CXDockPanel> m_holder;
};

TEST_F(XArrowButtonTest, RightPartWidthIsScaledExactlyOnce) {
    struct Case {
        int percent;
        const char* attributes;
        int width;
    };
    const Case cases[] = {
        {100, "", 20}, {150, "", 30}, {150, "RightWidth=\"30\"", 45}, {100, "RightWidth=\"24\"", 24}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attributes);
        *GetDpiScale() = TDpiScale{c.percent, c.percent != 100};
        CXArrowButton* split = Load(c.attributes);
        ASSERT_NE(split, nullptr);
        EXPECT_EQ(split->RightWidth, c.width);
        EXPECT_EQ(split->RightButton->GetRect().right, c.width);
        EXPECT_EQ(split->RightButton->GetDockType(), kDockRight);
        EXPECT_NE(split->RightButton->Bkg[0].p, nullptr);
    }
}

TEST_F(XArrowButtonTest, ShadowFlagNeedsExactlyTrue) {
    EXPECT_FALSE(Load("TextShadow=\"True\"")->LeftButton->TextDraw->Shadow);
    EXPECT_TRUE(Load("TextShadow=\"true\"")->LeftButton->TextDraw->Shadow);
}

struct Recorder {
    UINT OnEvent(int id, CXElement*, INT_PTR) {
        events.push_back(id);
        return 0;
    }
    std::vector<int> events;
};

TEST_F(XArrowButtonTest, EachPartClickFiresItsOwnEvent) {
    CXArrowButton* split = Load("LeftText=\"打开\"");
    ASSERT_NE(split, nullptr);
    Recorder recorder;
    TXEventObserverObj<Recorder> observer(&recorder, &Recorder::OnEvent);
    split->AddEventObserver(kArrowLeftClick, &observer);
    split->AddEventObserver(kArrowRightClick, &observer);
    CXWindow window;
    RECT r{100, 100, 300, 200};
    window.Create(nullptr, &r, L"split", WS_POPUP | WS_VISIBLE);
    CXFrame* root = m_holder->GetChild(0);
    window.SetRootFrame(root);
    wt::PumpUntilIdle();
    EXPECT_EQ(split->LeftButton->Texts[0], L"打开");
    const RECT left = split->LeftButton->GetHostRect();
    const RECT right = split->RightButton->GetHostRect();
    EXPECT_EQ(left.right, right.left);
    for (const RECT& part : {left, right, left}) {
        const POINT p =
            ScreenPoint(window.m_hWnd, (part.left + part.right) / 2, (part.top + part.bottom) / 2);
        wt::Click(p.x, p.y);
        wt::PumpUntilIdle();
    }
    EXPECT_EQ(recorder.events, (std::vector<int>{kArrowLeftClick, kArrowRightClick, kArrowLeftClick}));
    split->RemoveEventObserver(kArrowLeftClick, &observer);
    split->RemoveEventObserver(kArrowRightClick, &observer);
}

}  // namespace
