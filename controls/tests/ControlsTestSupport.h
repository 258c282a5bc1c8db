// The controls' tests: the shell's headless harness with a host window of our own whose root panel
// holds the boxes under test, and a fresh drawing with the caches the boxes are filled from.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/tests/ShellUiTest.h"
#include "controls/CstmComboBoxBase.h"
#include "controls/CstmComboBoxList.h"

namespace np::controls::testing {

namespace td = np::win::test;

class ControlsUiTest : public np::app::testing::ShellUiTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // A host window at (100, 100) of the size given, its root panel white.
    void MakeHost(int width = 480, int height = 360, int x = 100, int y = 100);
    // Places a box on the root panel at (x, y) with the given face size and the usual look.
    void Place(CCstmComboBoxBase* box, int x, int y, int width, int height);
    // Clicks the face like a person and pumps until the list shows.
    void OpenList(CCstmComboBoxBase* box);
    // Clicks row `index` of the open list (scrolling is the caller's business).
    void ClickRow(CCstmComboBoxBase* box, int index);
    POINT ScreenCentre(CXFrame* frame);

    XPtr<CXWindow> m_host;
    XPtr<CXDockPanel> m_root;
};

// The windows drawn over each other in the given order, on a light backdrop covering all of them.
td::Image ComposeWindows(const std::vector<HWND>& windows);
// The golden pictures of the controls, in controls/tests/golden.
void ExpectControlsGolden(const td::Image& image, const std::string& name);

}  // namespace np::controls::testing
