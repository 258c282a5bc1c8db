// A test that runs this process's windows on an Xvfb server of its own, with the X tools (xprop,
// xdotool, xclip) as the other programs of the desktop.
#pragma once

#include "WinTestSupport.h"

#include <optional>
#include <string>
#include <vector>

#include "platform/win/testing/XvfbSession.h"

namespace np::win::testing {

class X11Fixture : public WinTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Runs a tool on the display while this thread goes on serving its windows; its standard output,
    // or nullopt when it fails or does not end in time.
    std::optional<std::string> Output(const std::vector<std::string>& args);
    // xprop's report of one property of the window's X window ("" when there is no X window).
    std::string Property(HWND hwnd, const std::string& name);

    np::xtest::XvfbServer m_server;
    std::string m_display;
};

}  // namespace np::win::testing
