// The panels' window tests: the shell's headless harness with a plain host window that owns the dialogs,
// default settings kept in the test's own folders and a fixed font list (DejaVu and Liberation faces).
#pragma once

#include <functional>
#include <string>

#include "app/tests/ShellUiTest.h"
#include "kit/db/DbDatabase.h"
#include "kit/render/GsCairoDevices.h"
#include "kit/render/GsLayoutHelper.h"
#include "view/MeasureNormalParamMge.h"
#include "ui/core/XDockPanel.h"

namespace np::viewer::panels::testing {

namespace td = np::win::test;
using np::app::testing::ClickElement;
using np::app::testing::ElementCentre;
using np::app::testing::FindElement;
using np::app::testing::FindShellWindow;
using np::app::testing::RunInLoop;
using np::app::testing::WindowObject;

// A drawing shown in a 400-pixel-wide view and the settings hub over it.
struct TViewWithHub {
    OdDbDatabasePtr database;
    OdSmartPtr<OdGsBitmapDevice> bitmap;
    OdGsLayoutHelperPtr device;
    std::shared_ptr<CMeasureNormalParamMge> hub;

    // The view shows `width` drawing units across.
    std::shared_ptr<CMeasureNormalParamMge> Make(double width);
    void Release();
};

class PanelsTest : public np::app::testing::ShellUiTest {
protected:
    void SetUp() override;
    void TearDown() override;
    void MakeHost(int width = 1000, int height = 700, int x = 100, int y = 60);
    // Runs fn with the window of that class once it shows; fails the test (and closes it) when it does not.
    void WhenShown(const wchar_t* cls, std::function<void(HWND)> fn);
    static void DoubleClick(POINT p);
    // At the UI scale given: shows a window with show(), takes its picture once it is up, closes it with
    // the named button (Esc without one) and compares the picture with its golden one.
    void ExpectShownGolden(int scale, const wchar_t* cls, const wchar_t* closeButton, const std::string& name,
                           const std::function<void(HWND host)>& show);

    XPtr<CXWindow> m_host;
};

// Compares the picture (made opaque over white) with viewer/panels/tests/golden/<name>.png
// (NP_UPDATE_GOLDEN=1 writes it instead).
void ExpectPanelsGolden(const td::Image& image, const std::string& name);
// The first TrueType face of the font manager's list; empty without one.
std::wstring FirstTrueTypeFace();

}  // namespace np::viewer::panels::testing
