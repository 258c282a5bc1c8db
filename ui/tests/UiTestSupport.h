// Shared pieces of the framework's tests: the headless display on a test clock, a frame that
// records what reaches it, and a host window over a frame tree built in code.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/win/MessageLoop.h"
#include "platform/win/TestDisplay.h"
#include "ui/core/XBrush.h"
#include "ui/core/XDockPanel.h"
#include "ui/windows/XWindow.h"

namespace np::ui::testing {

// One line per event or message a recorded frame saw: "<name>:<what>".
std::vector<std::string>& Journal();

// A dock panel that writes its frame events and element messages to the journal.
class CRecordingFrame : public CXDockPanel {
public:
    explicit CRecordingFrame(const std::wstring& name);
    ~CRecordingFrame() override;
    LRESULT HandleMessage(CXFrame* target, UINT msg, WPARAM wParam, LPARAM lParam, BOOL* handled) override;
    UINT OnFrameEvent(int id, CXElement* sender, INT_PTR param);

    TXEventObserverObj<CRecordingFrame> observer;
    bool handleEverything = false;
};

XPtr<CXBrush> MakeBrush(COLORREF color);
// A solid brush that reports a size of its own, as a skin image of cx x cy does.
XPtr<CXBrush> MakeSizedBrush(COLORREF color, int cx, int cy);
// "left,top,right,bottom", for comparing rectangles in expectations.
std::string RectText(RECT r);
XPtr<CXFrame> MakeFrame(RECT rect, COLORREF color, EDockType dockType = kDockAbsolute);

class UiTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    std::filesystem::path m_runtime;
};

// Client point of a window to screen.
POINT ScreenPoint(HWND hwnd, int x, int y);

// Handles what is queued as the thread's loop does while the program runs: the loop's message filters
// (popups closing on a press outside, menu keys) see each message first.
void PumpThroughLoop(CMessageLoop& loop);

}  // namespace np::ui::testing
