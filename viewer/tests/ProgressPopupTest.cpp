/*
 * Takes the opening popup through its life at three display scales: created hidden inside a host
 * window, given text and progress, shown, compared with a stored picture, hidden and released.
 * Each scale gets a new host, since sizes follow the scale set beforehand.
 */
#include <gtest/gtest.h>

#include "ui/controls/tests/ControlPictures.h"
#include "ui/core/DpiScale.h"
#include "ui/core/XDockPanel.h"
#include "viewer/docframe/NormalProgressWnd.h"
#include "viewer/tests/ViewerTestSupport.h"

namespace np::viewer::testing {
namespace {

using ProgressPopupTest = ViewerTest;

// Gives the test a plain window to create.
class HostWindow : public CXWindow {};

TEST_F(ProgressPopupTest, PopupSizesTextAndCloseAtEachScale) {
    for (int percent : {100, 150, 200}) {
        SetScale(percent);
        XPtr<HostWindow> host(new HostWindow());
        RECT r{0, 0, 600, 300};
        host->Create(nullptr, &r, L"host", WS_POPUP | WS_VISIBLE);
        XPtr<CXDockPanel> area(new CXDockPanel());
        host->SetRootFrame(area.p);
        area->SetRect(RECT{0, 0, 600, 300}, false);
        std::shared_ptr<ICadProgressPopup> popup = CreateOpeningPopup(area.p);
        const SIZE size = popup->GetSize();
        // At 150 percent the popup measures 372 by 60.
        EXPECT_EQ(size.cx, 248 * percent / 100) << percent;
        EXPECT_EQ(size.cy, 40 * percent / 100) << percent;
        EXPECT_FALSE(popup->IsShown());
        int closed = 0;
        popup->SetText(L"重新加载");
        popup->Show([&] { ++closed; });
        popup->SetProgress(0.4);
        area->Relayout();
        td::PumpUntilIdle();
        EXPECT_TRUE(popup->IsShown());
        // Compared as float, so a rounding difference in the last digits of 0.4 does not matter.
        EXPECT_FLOAT_EQ(static_cast<float>(popup->GetProgress()), 0.4f);
        // Pictures are compared at 100 and 150 percent only.
        if (percent != 200) {
            // The popup's own window, as the user sees it over the drawing.
            HWND child = GetWindow(host->m_hWnd, GW_CHILD);
            ASSERT_NE(child, nullptr);
            np::ui::testing::ExpectWindowGoldenPicture(
                child,
                std::filesystem::path(NP_SOURCE_DIR) / "viewer" / "tests" / "golden" /
                    ("opening-popup-" + std::to_string(percent) + ".png"),
                "opening-popup-" + std::to_string(percent));
        }
        popup->Hide();
        EXPECT_FALSE(popup->IsShown());
        // Released while the host still exists, because destroying a window destroys its children
        // too.
        popup.reset();
        DestroyWindow(host->m_hWnd);
        td::PumpUntilIdle();
    }
}

}  // namespace
}  // namespace np::viewer::testing
