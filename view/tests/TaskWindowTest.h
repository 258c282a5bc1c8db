// The view's task tests: the shell's headless harness with an 800 x 600 window at (100, 100) standing
// for the drawing view, whose root element hosts the tasks' progress windows.
#pragma once

#include <functional>

#include "app/tests/ShellUiTest.h"
#include "app/windows/AsyncFunExecProgressWnd.h"
#include "ui/windows/XWindow.h"

namespace np::app::testing {

class TaskWindowTest : public ShellUiTest {
protected:
    void SetUp() override {
        ShellUiTest::SetUp();
        RECT r{100, 100, 900, 700};
        m_view = new CXWindow();
        ASSERT_NE(m_view->Create(nullptr, &r, L"view", WS_POPUP | WS_VISIBLE), nullptr);
        td::PumpUntilIdle();
    }
    void TearDown() override {
        m_view = nullptr;
        ShellUiTest::TearDown();
    }
    // Presses the window's cancel button like a person.
    static void ClickCancel(CAsyncFunExecProgressWnd* window) {
        ASSERT_NE(window, nullptr);
        const POINT p = ElementCentreOf(window->m_hWnd, window->Button.p);
        td::Click(p.x, p.y);
        td::PumpUntilIdle();
    }

    XPtr<CXWindow> m_view;
};

}  // namespace np::app::testing
