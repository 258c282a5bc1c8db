// The viewer's window tests: the headless display with a test clock, the built skin, the kit with the
// program's classes, the UI task window and a message loop; documents load real drawings.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "app/windows/ShellBox.h"
#include "platform/win/MessageLoop.h"
#include "platform/win/TestDisplay.h"
#include "ui/windows/XWindow.h"
#include "viewer/docframe/MDIDocFrame.h"
#include "viewer/mainframe/PVMainFrame.h"

namespace np::viewer::testing {

namespace td = np::win::test;

class ViewerTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    void SetScale(int percent);
    // The main window shown with no drawing.
    CPVMainFrame* ShowMainWindow();
    // Opens a drawing and pumps until its load ended; the document or null.
    CCadDoc* OpenAndWait(const std::wstring& path);
    std::filesystem::path Sample() const;
    std::filesystem::path CopyOfSample(const std::string& name) const;

    std::filesystem::path m_dir;
    CMessageLoop m_loop;
    bool m_loopAdded = false;
};

// The named element of a window's skin (no reference kept), or null.
CXFrame* FindElement(HWND hwnd, const wchar_t* name);
void ClickFrame(HWND hwnd, CXFrame* frame);
// Answers the next modal box with its close command (a cancel).
void CancelNextBox();
// Answers the next modal box by clicking the named button.
void ClickInNextBox(const wchar_t* button);

}  // namespace np::viewer::testing
