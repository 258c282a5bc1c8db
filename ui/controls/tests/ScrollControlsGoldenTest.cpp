// A window built from skin XML with a scrolled list, a slider and a matrix box, driven like a person
// would (wheel, clicks, drags) on the headless display and compared with committed pictures at 100 %
// and 150 %.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/gdi/ImageCodec.h"
#include "ui/controls/MatrixBox.h"
#include "ui/controls/XListBox.h"
#include "ui/controls/XScrollFrame.h"
#include "ui/controls/XSlider.h"
#include "ui/controls/tests/ControlPictures.h"
#include "ui/core/SkinLoader.h"
#include "ui/tests/UiTestSupport.h"

namespace {

using np::ui::testing::ScreenPoint;
using np::ui::testing::UiTest;
namespace fs = std::filesystem;
namespace wt = np::win::test;

std::string Skin() {
    std::string items;
    for (int i = 1; i <= 12; ++i) {
        items += R"(<CXButton Name="layer)" + std::to_string(i) + R"(" Rect="0,0,100,32" Text="图层 )" +
                 std::to_string(i) + R"(" TextDockType="0" TextMargin="12,0,0,0" TextColor="31,35,41"
              TextColorPushed="255,255,255">
            <Properties>
              <BkgOn><CXBrush Color="245,246,248"/></BkgOn>
              <BkgDown><CXBrush Color="227,229,232"/></BkgDown>
              <BkgPushed><CXBrush Color="22,119,255"/></BkgPushed>
            </Properties>
          </CXButton>)";
    }
    std::string cells;
    const char* colours[] = {"22,119,255", "52,199,36",   "255,136,0",
                             "245,74,69",  "100,106,115", "64,150,255"};
    for (int i = 0; i < 6; ++i) {
        cells += R"(<CDragItem Name="cell)" + std::to_string(i) + R"(" Rect="0,0,24,24">
            <Properties><Background><CXBrush Color=")" +
                 colours[i] + R"("/></Background></Properties></CDragItem>)";
    }
    return R"(<?xml version="1.0" encoding="utf-8"?>
<Skin><Wnd Name="ScrollTestWnd" Rect="0,0,320,240"><Children>
  <CXDockPanel Name="root" Gaps="16,16,16,16">
    <Properties><Background><CXBrush Color="255,255,255"/></Background></Properties>
    <Children>
      <CXScrollFrame Name="layers" DockType="0" Rect="0,0,160,0" Gaps="0,0,6,0" Step="32" BorderClr="227,229,232" BorderStyle="0">
        <Properties>
          <VBkg><CXBrush Color="245,246,248" Size="6,6"/></VBkg>
          <VDrawNormal><CXBrush Color="187,191,196"/></VDrawNormal>
          <VDrawOn><CXBrush Color="100,106,115"/></VDrawOn>
          <VDrawDown><CXBrush Color="100,106,115"/></VDrawDown>
        </Properties>
        <Children><CXListBox Name="list"><Children>)" +
           items + R"(</Children></CXListBox></Children>
      </CXScrollFrame>
      <CXHSlider Name="opacity" DockType="1" Rect="0,0,0,20" Margin="12,0,0,0" BkgRect="0,0,116,4">
        <Properties>
          <Background><CXBrush Color="227,229,232"/></Background>
          <HDrawNormal><CXBrush Color="22,119,255"/></HDrawNormal>
          <HDrawOn><CXBrush Color="64,150,255"/></HDrawOn>
          <HDrawDown><CXBrush Color="9,88,217"/></HDrawDown>
          <HThum><CXBrush Color="31,35,41" Size="8,20"/></HThum>
        </Properties>
      </CXHSlider>
      <CMatrixBox Name="swatches" DockType="4" Margin="12,12,0,0" Gaps="0,0,0,0" ItemSize="24,24" ItemGaps="8,8">
        <Children>)" +
           cells + R"(</Children>
      </CMatrixBox>
    </Children>
  </CXDockPanel>
</Children></Wnd></Skin>)";
}

template <class T>
XPtr<T> Find(CXFrame* root, const wchar_t* name) {
    CXFrame* found = nullptr;
    root->FindChild(name, &found);
    XPtr<T> typed(dynamic_cast<T*>(found));
    if (found) {
        found->Release();
    }
    return typed;
}

class ScrollControlsGoldenTest : public UiTest, public ::testing::WithParamInterface<int> {
protected:
    void TearDown() override {
        if (m_window) {
            m_window->DestroyWindow();
        }
        m_window = nullptr;
        UiTest::TearDown();
    }
    void Open(int percent) {
        *GetDpiScale() = TDpiScale{percent, percent != 100};
        m_window = new CXWindow();
        ASSERT_EQ(LoadSkinElementFromText(Skin(), "ScrollTestWnd", m_window.p), S_OK);
        CXFrame* root = m_window->GetRootFrame();
        ASSERT_NE(root, nullptr);
        m_frame = Find<CXScrollFrame>(root, L"layers");
        m_list = Find<CXListBox>(root, L"list");
        m_slider = Find<CXSlider>(root, L"opacity");
        m_box = Find<CMatrixBox>(root, L"swatches");
        ASSERT_TRUE(m_frame && m_list && m_slider && m_box);
        m_slider->Range = 1000;
        RECT r = m_window->GetInitialRect();
        OffsetRect(&r, 100, 100);
        ASSERT_TRUE(m_window->Create(nullptr, &r, L"图层", WS_POPUP | WS_VISIBLE));
        SetActiveWindow(m_window->m_hWnd);
        Settle();
    }
    void Settle() {
        wt::PumpUntilIdle();
        m_window->FlushPendingLayouts();
        wt::PumpUntilIdle();
    }
    POINT CentreOf(CXFrame* frame) {
        const RECT r = frame->GetHostRect();
        return ScreenPoint(m_window->m_hWnd, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
    }
    void MoveTo(POINT p) {
        wt::MoveMouse(p.x, p.y);
        Settle();
    }

    // Compares the window's picture with the committed one (or writes it with NP_UPDATE_GOLDEN set).
    void ExpectGolden(const std::string& name) {
        Settle();
        np::ui::testing::ExpectWindowGoldenPicture(
            m_window->m_hWnd, fs::path(NP_SOURCE_DIR) / "ui" / "controls" / "tests" / "golden" / (name + ".png"), name);
    }

    XPtr<CXWindow> m_window;
    XPtr<CXScrollFrame> m_frame;
    XPtr<CXListBox> m_list;
    XPtr<CXSlider> m_slider;
    XPtr<CMatrixBox> m_box;
};

TEST_P(ScrollControlsGoldenTest, WheelClicksAndDragsGiveTheExpectedWindow) {
    const int percent = GetParam();
    auto s = [&](int v) { return v * percent / 100; };
    Open(percent);
    ASSERT_EQ(m_list->GetChildCount(), 12);
    EXPECT_EQ(m_list->GetHeight(), 12 * s(32));
    EXPECT_TRUE(m_frame->GetVScrollBar()->IsVisible());
    EXPECT_FALSE(m_frame->GetHScrollBar()->IsVisible());
    ExpectGolden("scrollcontrols-start-" + std::to_string(percent));

    // Two wheel notches down over the list, then a click on the row under the cursor.
    const POINT inList = CentreOf(m_list->GetChild(1));
    MoveTo(inList);
    wt::Wheel(-WHEEL_DELTA);
    wt::Wheel(-WHEEL_DELTA);
    Settle();
    EXPECT_EQ(m_frame->GetVScrollBar()->Position, 64) << "steps are not scaled";
    wt::Click(inList.x, inList.y);
    Settle();
    const int row = (s(32) + s(32) / 2 + 64) / s(32);
    EXPECT_EQ(m_list->SelectedIndex, row);

    // The slider's thumb dragged a third of the way.
    const POINT thumb = ScreenPoint(m_window->m_hWnd, m_slider->GetHostRect().left + 2,
                                    (m_slider->GetHostRect().top + m_slider->GetHostRect().bottom) / 2);
    MoveTo(thumb);
    wt::Press(wt::Button::Left);
    wt::PumpUntilIdle();
    MoveTo(POINT{thumb.x + m_slider->GetWidth() / 3, thumb.y});
    wt::Release(wt::Button::Left);
    Settle();
    EXPECT_GT(m_slider->Value, 0);
    EXPECT_LT(m_slider->Value, 500);

    // The first swatch dragged onto the third goes after it.
    const POINT first = CentreOf(m_box->GetChild(0));
    const POINT third = CentreOf(m_box->GetChild(2));
    MoveTo(first);
    wt::Press(wt::Button::Left);
    wt::PumpUntilIdle();
    MoveTo(POINT{first.x + 5, first.y});
    MoveTo(POINT{third.x + 5, third.y});
    wt::Release(wt::Button::Left);
    Settle();
    EXPECT_EQ(m_box->GetChild(2)->GetName(), L"cell0");
    MoveTo(ScreenPoint(m_window->m_hWnd, s(310), s(230)));
    ExpectGolden("scrollcontrols-used-" + std::to_string(percent));
}

INSTANTIATE_TEST_SUITE_P(Scales, ScrollControlsGoldenTest, ::testing::Values(100, 150));

}  // namespace
