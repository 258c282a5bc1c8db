#include "ui/controls/XSlider.h"

#include <memory>
#include <string>
#include <vector>

#include "ui/core/SkinLoader.h"
#include "ui/tests/UiTestSupport.h"

namespace {

using np::ui::testing::MakeBrush;
using np::ui::testing::MakeSizedBrush;
using np::ui::testing::ScreenPoint;
using np::ui::testing::UiTest;
namespace wt = np::win::test;

// An event as the test saw it: "1202:0" (the previous value) or "1208:S" (the slider itself).
using Seen = std::vector<std::string>;

class SliderTest : public UiTest {
protected:
    // A slider at 20, 20 of a window; 200 x 30 (horizontal) or 30 x 200 (vertical), a 10 px thumb.
    template <class Slider>
    void Build(int64_t range) {
        m_root = new CXDockPanel();
        m_root->SetBackground(MakeBrush(RGB(255, 255, 255)).p);
        m_slider = new Slider();
        const bool v = m_slider->IsVertical();
        m_slider->SetDockType(kDockAbsolute);
        m_slider->SetRect(v ? RECT{0, 0, 30, 200} : RECT{0, 0, 200, 30}, false);
        m_slider->SetMargin(RECT{20, 20, 0, 0}, false);
        m_slider->SetBackground(MakeBrush(RGB(227, 229, 232)).p);
        m_slider->BandRect = v ? RECT{0, 0, 6, 200} : RECT{0, 0, 200, 6};
        m_slider->Fill[0] = MakeBrush(RGB(22, 119, 255));
        m_slider->ThumbImage[0] =
            v ? MakeSizedBrush(RGB(0, 0, 0), 30, 10) : MakeSizedBrush(RGB(0, 0, 0), 10, 30);
        m_slider->SetParent(m_root.p);
        m_slider->Range = range;
        for (int id : {606, 607, 1202, 1203, 1208}) {
            m_slider->AddEventObserver(id, &m_observer);
        }
        RECT r{100, 100, 600, 400};
        m_window = std::make_unique<CXWindow>();
        m_window->Create(nullptr, &r, L"slider", WS_POPUP | WS_VISIBLE);
        m_window->SetRootFrame(m_root);
        m_window->FlushPendingLayouts();
        wt::PumpUntilIdle();
    }
    void TearDown() override {
        if (m_slider) {
            for (int id : {606, 607, 1202, 1203, 1208}) {
                m_slider->RemoveEventObserver(id, &m_observer);
            }
        }
        UiTest::TearDown();
    }
    UINT OnEvent(int id, CXElement* sender, INT_PTR param) {
        std::string what;
        if (param == reinterpret_cast<INT_PTR>(sender)) {
            what = "S";
        } else {
            what = std::to_string(*reinterpret_cast<int64_t*>(param));
        }
        m_seen.push_back(std::to_string(id) + ":" + what);
        return 0;
    }
    POINT At(int along, int across = 15) {
        const RECT host = m_slider->GetHostRect();
        const bool v = m_slider->IsVertical();
        return ScreenPoint(m_window->m_hWnd, host.left + (v ? across : along),
                           host.top + (v ? along : across));
    }
    void MoveTo(POINT p) {
        wt::MoveMouse(p.x, p.y);
        wt::PumpUntilIdle();
    }
    void Settle() {
        wt::PumpUntilIdle();
        m_window->FlushPendingLayouts();
        wt::PumpUntilIdle();
    }
    int ThumbStart() { return m_slider->IsVertical() ? m_slider->ThumbRect.top : m_slider->ThumbRect.left; }
    int ThumbEnd() { return m_slider->IsVertical() ? m_slider->ThumbRect.bottom : m_slider->ThumbRect.right; }

    std::unique_ptr<CXWindow> m_window;
    XPtr<CXDockPanel> m_root;
    XPtr<CXSlider> m_slider;
    Seen m_seen;
    TXEventObserverObj<SliderTest> m_observer{this, &SliderTest::OnEvent};
};

TEST_F(SliderTest, ThumbPlaceFollowsTheValueAndStaysAtTheEndNearTheRange) {
    struct Case {
        int64_t value;
        int start, end;
    };
    const Case cases[] = {{0, 0, 10}, {500, 100, 110}, {799, 159, 169}, {800, 190, 200}, {1000, 190, 200}};
    for (bool vertical : {false, true}) {
        if (vertical) {
            Build<CXVSlider>(1000);
        } else {
            Build<CXHSlider>(1000);
        }
        for (const Case& c : cases) {
            m_slider->Value = c.value;
            ASSERT_EQ(m_slider->Relayout(), S_OK);
            EXPECT_EQ(ThumbStart(), c.start) << (vertical ? "vertical " : "horizontal ") << c.value;
            EXPECT_EQ(ThumbEnd(), c.end) << (vertical ? "vertical " : "horizontal ") << c.value;
        }
        for (int id : {606, 607, 1202, 1203, 1208}) {
            m_slider->RemoveEventObserver(id, &m_observer);
        }
        m_slider = nullptr;
    }
}

TEST_F(SliderTest, ARangeWithinTheLengthGivesTheWholeSliderAndARangeOf0NoLayout) {
    Build<CXHSlider>(150);
    m_slider->Value = 100;
    m_slider->Relayout();
    EXPECT_EQ(ThumbStart(), 0);
    EXPECT_EQ(ThumbEnd(), 200);
    m_slider->StepBy(1);
    EXPECT_EQ(m_slider->Value, 100) << "nothing to step";
    m_slider->Range = 0;
    m_slider->ThumbRect = RECT{1, 2, 3, 4};
    EXPECT_EQ(m_slider->Relayout(), E_FAIL);
    EXPECT_EQ(m_slider->ThumbRect.right, 3);
}

TEST_F(SliderTest, DraggingReachesExactlyTheRangeAndTheReleaseOffTheThumbReportsTheChange) {
    Build<CXHSlider>(1000);
    MoveTo(At(5));
    m_seen.clear();
    wt::Press(wt::Button::Left);
    wt::PumpUntilIdle();
    ASSERT_TRUE(m_slider->Dragging);
    MoveTo(At(105));
    EXPECT_EQ(m_slider->Value, 500);
    Settle();
    EXPECT_EQ(ThumbStart(), 100);
    MoveTo(At(400));
    EXPECT_EQ(m_slider->Value, 1000) << "a drag reaches the range itself";
    wt::Release(wt::Button::Left);
    Settle();
    EXPECT_EQ(m_seen, (Seen{"1208:S", "1202:0", "1202:500", "1203:S"}));
    EXPECT_EQ(m_slider->Value, 1000) << "the release after a drag is no click beside the thumb";

    // Released over the thumb: no report.
    m_seen.clear();
    MoveTo(At(195));
    wt::Press(wt::Button::Left);
    wt::PumpUntilIdle();
    MoveTo(At(100));
    MoveTo(At(105));
    Settle();
    wt::Release(wt::Button::Left);
    wt::PumpUntilIdle();
    EXPECT_EQ(m_slider->State, 1);
    EXPECT_EQ(m_seen.back(), "1202:475");
    EXPECT_EQ(m_slider->Value, 500);
}

TEST_F(SliderTest, AClickBesideTheThumbJumpsThere) {
    Build<CXHSlider>(1000);
    const POINT p = At(100);
    MoveTo(p);
    m_seen.clear();
    wt::Click(p.x, p.y);
    Settle();
    EXPECT_EQ(m_slider->Value, 500);
    EXPECT_EQ(ThumbStart(), 100) << "the thumb's start comes to the click point";
    EXPECT_EQ(m_seen, (Seen{"1208:S", "1208:0", "1202:0", "1203:0"}));
    const POINT end = At(199);
    wt::Click(end.x, end.y);
    Settle();
    EXPECT_EQ(m_slider->Value, 1000) << "clicks past the last thumb place give the range";
}

TEST_F(SliderTest, SteppingSlidersMoveOneStepTowardTheClick) {
    for (bool vertical : {false, true}) {
        if (vertical) {
            Build<CXVSlider>(1000);
        } else {
            Build<CXHSlider>(1000);
        }
        m_slider->SliderType = kSliderStep;
        const POINT p = At(150);
        MoveTo(p);
        m_seen.clear();
        wt::Click(p.x, p.y);
        Settle();
        EXPECT_EQ(m_slider->Value, 30);
        if (vertical) {
            EXPECT_EQ(m_seen, (Seen{"1208:S", "1202:0"}));
        } else {
            EXPECT_EQ(m_seen, (Seen{"1208:S", "1208:0", "1202:0", "1203:0"}));
        }
        m_slider->Value = 790;
        m_slider->StepBy(1);
        EXPECT_EQ(m_slider->Value, 800) << "a step stops at range - length";
        m_slider->StepBy(-1);
        EXPECT_EQ(m_slider->Value, 770);
        for (int id : {606, 607, 1202, 1203, 1208}) {
            m_slider->RemoveEventObserver(id, &m_observer);
        }
        m_slider = nullptr;
    }
}

TEST_F(SliderTest, APressedSliderTakesTheKeys) {
    for (bool vertical : {false, true}) {
        if (vertical) {
            Build<CXVSlider>(1000);
        } else {
            Build<CXHSlider>(1000);
        }
        const auto key = [this](int vk) {
            wt::Key(vk);
            Settle();
            return m_slider->Value;
        };
        EXPECT_EQ(key(VK_RIGHT), 0) << "keys before a press are not the slider's";
        const POINT thumb = At(5);
        MoveTo(thumb);
        wt::Click(thumb.x, thumb.y);
        Settle();
        ASSERT_EQ(m_slider->Value, 0);
        EXPECT_EQ(key(VK_RIGHT), 30);
        EXPECT_EQ(key(VK_END), 800) << "the last place the thumb can take";
        EXPECT_EQ(key(VK_HOME), 0);
        EXPECT_EQ(key(VK_NEXT), 300) << "ten steps";
        EXPECT_EQ(key(VK_PRIOR), 0);
        // Filled from the top, a vertical slider grows downwards.
        EXPECT_EQ(key(VK_DOWN), vertical ? 30 : 0);
        EXPECT_EQ(key(VK_UP), vertical ? 0 : 30);
        EXPECT_EQ(key(VK_LEFT), 0);
        m_seen.clear();
        key(VK_RIGHT);
        EXPECT_EQ(m_seen.back(), vertical ? "1202:0" : "1203:0") << "a key step reports like a click step";
        for (int id : {606, 607, 1202, 1203, 1208}) {
            m_slider->RemoveEventObserver(id, &m_observer);
        }
        m_slider = nullptr;
    }
}

TEST_F(SliderTest, OnlyTheHorizontalSliderReportsEnterAndLeave) {
    Build<CXHSlider>(1000);
    MoveTo(At(5));
    EXPECT_EQ(m_slider->State, 1);
    MoveTo(ScreenPoint(m_window->m_hWnd, 250, 250));
    EXPECT_EQ(m_slider->State, 0);
    EXPECT_EQ(m_seen, (Seen{"606:S", "607:S"}));
}

TEST_F(SliderTest, PaintsBandFillAndThumb) {
    Build<CXHSlider>(1000);
    m_slider->Value = 500;
    m_slider->Relayout();
    m_slider->Invalidate();
    wt::PumpUntilIdle();
    const RECT host = m_slider->GetHostRect();
    const auto image = wt::CaptureWindow(m_window->m_hWnd);
    auto pixel = [&](int x, int y) { return image.At(host.left + x, host.top + y) & 0xFFFFFF; };
    EXPECT_EQ(pixel(50, 13), 0x1677FFu) << "fill before the thumb, in the band 12..18";
    EXPECT_EQ(pixel(50, 11), 0xFFFFFFu) << "above the band";
    EXPECT_EQ(pixel(150, 13), 0xE3E5E8u) << "band after the thumb";
    EXPECT_EQ(pixel(105, 2), 0x000000u) << "thumb";
}

TEST_F(SliderTest, BandRectIsScaledAndCentredAcross) {
    *GetDpiScale() = TDpiScale{150, true};
    const std::string xml = R"(<?xml version="1.0" encoding="utf-8"?>
<Skin><Wnd Name="Main"><Children>
  <CXHSlider Name="s" BkgRect="0,0,100,6" SliderType="1"/>
  <CXVSlider Name="v" FromTop="0"/>
</Children></Wnd></Skin>)";
    XPtr<CXDockPanel> holder(new CXDockPanel());
    ASSERT_EQ(LoadSkinElementFromText(xml, "Main", holder.p), S_OK);
    CXFrame* found = nullptr;
    holder->FindChild(L"s", &found);
    XPtr<CXSlider> s;
    s.Attach(dynamic_cast<CXSlider*>(found));
    ASSERT_TRUE(s);
    EXPECT_EQ(s->BandRect.right - s->BandRect.left, 150);
    EXPECT_EQ(s->BandRect.bottom - s->BandRect.top, 9);
    EXPECT_EQ(s->SliderType, kSliderStep);
    holder->FindChild(L"v", &found);
    XPtr<CXSlider> v;
    v.Attach(dynamic_cast<CXSlider*>(found));
    ASSERT_TRUE(v);
    EXPECT_FALSE(v->FromTop);
    *GetDpiScale() = TDpiScale{};

    // Painted into a 200 x 30 rectangle the 9 px band lies at rows 10 to 18.
    s->SetBackground(MakeBrush(RGB(255, 0, 0)).p);
    HDC screen = GetDC(nullptr);
    HDC mem = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateArgbBitmap(screen, 200, 30);
    HGDIOBJ old = SelectObject(mem, bitmap);
    s->Paint(mem, RECT{0, 0, 200, 30});
    EXPECT_EQ(GetPixel(mem, 10, 9) & 0xFFFFFF, 0u);
    EXPECT_EQ(GetPixel(mem, 10, 10) & 0xFFFFFF, static_cast<COLORREF>(RGB(255, 0, 0)));
    EXPECT_EQ(GetPixel(mem, 10, 18) & 0xFFFFFF, static_cast<COLORREF>(RGB(255, 0, 0)));
    EXPECT_EQ(GetPixel(mem, 10, 19) & 0xFFFFFF, 0u);
    EXPECT_EQ(GetPixel(mem, 149, 12) & 0xFFFFFF, static_cast<COLORREF>(RGB(255, 0, 0)));
    EXPECT_EQ(GetPixel(mem, 150, 12) & 0xFFFFFF, 0u);
    SelectObject(mem, old);
    DeleteObject(bitmap);
    DeleteDC(mem);
    ReleaseDC(nullptr, screen);
}

}  // namespace
