// A test that runs this process's windows on an Xvfb server of its own, with the X tools (xprop,
// xdotool, xclip) as the other programs of the desktop.
#pragma once

#include "WinTestSupport.h"

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/win/testing/XvfbSession.h"

struct _XDisplay;

namespace np::win::testing {

class X11Fixture : public WinTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // This process becomes an X client of the test's server (the X11 backend selected on it).
    bool UseServer();
    // Runs a tool on the display while this thread goes on serving its windows; its standard output,
    // or nullopt when it fails or does not end in time.
    std::optional<std::string> Output(const std::vector<std::string>& args);
    // xprop's report of one property of the window's X window ("" when there is no X window).
    std::string Property(HWND hwnd, const std::string& name);
    // xclip takes the CLIPBOARD with these bytes as the target and serves them until someone else
    // copies (or the test ends).
    void OfferFromXclip(const std::string& bytes, const std::string& target);
    // Another client of the server, as another program is; opened on first use.
    ::_XDisplay* Other();

    np::xtest::XvfbServer m_server;
    std::string m_display;
    pid_t m_child = -1;  // the xclip serving the clipboard

private:
    ::_XDisplay* m_other = nullptr;
};

}  // namespace np::win::testing
