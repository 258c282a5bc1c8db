/*
 * Gives the control tests a visible host window with a white dock panel, puts combo boxes on it
 * and drives them with injected mouse input. A test calls MakeHost first, places and builds its
 * box under m_root, then opens the list and clicks rows at screen positions taken from the current
 * layout. TearDown destroys the last host made. The picture helpers blend the captures of several
 * windows into one image and compare an image, flattened onto white, with a stored PNG.
 */
#include "controls/tests/ControlsTestSupport.h"

#include <algorithm>

#include "ui/controls/tests/ControlPictures.h"

namespace np::controls::testing {

void ControlsUiTest::SetUp() {
    ShellUiTest::SetUp();
}

void ControlsUiTest::TearDown() {
    // A test may have destroyed the host itself, hence the IsWindow check. The window goes before
    // the root frame is released and before the base shuts down.
    if (m_host && m_host->m_hWnd && ::IsWindow(m_host->m_hWnd)) {
        ::DestroyWindow(m_host->m_hWnd);
    }
    m_root = nullptr;
    m_host = nullptr;
    ShellUiTest::TearDown();
}

void ControlsUiTest::MakeHost(int width, int height, int x, int y) {
    m_host = new CXWindow();
    m_root = new CXDockPanel();
    m_root->SetBackground(MakeSolidBrush(0xFFFFFF).p);
    RECT r{x, y, x + width, y + height};
    m_host->Create(nullptr, &r, L"controls", WS_POPUP | WS_VISIBLE);
    m_host->SetRootFrame(m_root.p);
    ::ShowWindow(m_host->m_hWnd, SW_SHOW);
    td::PumpUntilIdle();
}

void ControlsUiTest::Place(CCstmComboBoxBase* box, int x, int y, int width, int height) {
    box->SetDockType(kDockAbsolute2);
    box->SetRect(RECT{0, 0, width, height}, false);
    box->SetMargin(RECT{x, y, 0, 0}, false);
    box->ApplyDefaultLook();
}

POINT ControlsUiTest::ScreenCentre(CXFrame* frame) {
    return np::app::testing::ElementCentreOf(frame->GetHost()->GetHwnd(), frame);
}

void ControlsUiTest::OpenList(CCstmComboBoxBase* box) {
    // The click needs the final position of the box, so layout is forced and pending messages are
    // handled before the centre is read.
    m_root->Relayout();
    m_root->RelayoutTree();
    m_root->Invalidate();
    td::PumpUntilIdle();
    const POINT p = ScreenCentre(box);
    td::Click(p.x, p.y);
    td::PumpUntilIdle();
}

void ControlsUiTest::ClickRow(CCstmComboBoxBase* box, int index) {
    CCstmComboBoxList* list = box->DropList();
    // A failed ASSERT leaves just this helper; the calling test runs on.
    ASSERT_NE(list, nullptr);
    ASSERT_LT(index, int(list->Rows().size()));
    const POINT p = ScreenCentre(list->Rows()[std::size_t(index)].p);
    td::Click(p.x, p.y);
    td::PumpUntilIdle();
}

namespace {

// Colours are premultiplied, so blending over white just adds 255 - a: with a = 128, 64 becomes 64
// + 127 = 191.
std::vector<std::uint32_t> Opaque(const td::Image& image) {
    std::vector<std::uint32_t> px(image.pixels.size());
    for (std::size_t i = 0; i < px.size(); ++i) {
        const std::uint32_t p = image.pixels[i];
        const std::uint32_t a = p >> 24;
        std::uint32_t out = 0xFF000000u;
        for (int shift = 0; shift < 24; shift += 8) {
            const std::uint32_t c = (p >> shift) & 0xFF;
            out |= std::min<std::uint32_t>(255, c + (255 - a)) << shift;
        }
        px[i] = out;
    }
    return px;
}

}  // namespace

td::Image ComposeWindows(const std::vector<HWND>& windows) {
    // UnionRect ignores an empty rectangle, so starting from zeros does not pull the area to the
    // screen origin.
    RECT all{};
    for (HWND h : windows) {
        RECT r{};
        ::GetWindowRect(h, &r);
        ::UnionRect(&all, &all, &r);
    }
    td::Image out;
    out.width = all.right - all.left;
    out.height = all.bottom - all.top;
    out.pixels.assign(std::size_t(out.width) * out.height, 0xFFEDEFF2u);
    // Later windows are painted over earlier ones, so the list runs from bottom to top.
    for (HWND h : windows) {
        RECT r{};
        ::GetWindowRect(h, &r);
        const td::Image picture = td::CaptureWindow(h);
        for (int y = 0; y < picture.height; ++y) {
            for (int x = 0; x < picture.width; ++x) {
                const int ox = r.left - all.left + x;
                const int oy = r.top - all.top + y;
                if (ox < 0 || oy < 0 || ox >= out.width || oy >= out.height) {
                    continue;
                }
                // Premultiplied pixels over what is below.
                const std::uint32_t src = picture.At(x, y);
                std::uint32_t& dst = out.pixels[std::size_t(oy) * out.width + ox];
                const std::uint32_t a = src >> 24;
                std::uint32_t mixed = 0xFF000000u;
                for (int shift = 0; shift < 24; shift += 8) {
                    const std::uint32_t sc = (src >> shift) & 0xFF;
                    const std::uint32_t dc = (dst >> shift) & 0xFF;
                    // With sc = 64, a = 128 and dc = 200 this gives 64 + 200 * 127 / 255 = 64 + 99
                    // = 163.
                    mixed |= std::min<std::uint32_t>(255, sc + dc * (255 - a) / 255) << shift;
                }
                dst = mixed;
            }
        }
    }
    return out;
}

void ExpectControlsGolden(const td::Image& image, const std::string& name) {
    const std::filesystem::path golden =
        std::filesystem::path(NP_SOURCE_DIR) / "controls" / "tests" / "golden" / (name + ".png");
    np::ui::testing::ExpectGoldenPicture(Opaque(image), image.width, image.height, golden, name,
                                         np::ui::testing::GoldenTolerance{64, 0.02, 2.5});
}

}  // namespace np::controls::testing
