// The plug-in hosted by a main window on a real X server: its window lies over the title-bar panel,
// follows the window when it is resized, and gets the clicks a person gives it.
#include <gtest/gtest.h>

#include <sstream>
#include <utility>
#include <vector>

#include "online/tests/PluginHostFixture.h"
#include "platform/win/testing/XvfbSession.h"

namespace {

using np::xtest::kXdotool;
using np::xtest::kXvfb;

constexpr unsigned long kPluginColour = 0xE04020;
constexpr unsigned long kTitleColour = 0xF5F6F8;

class PluginHostDisplay : public PluginHostTest {
protected:
    void SetUp() override {
        if (!np::xtest::ProgramInstalled(kXvfb) || !np::xtest::ProgramInstalled(kXdotool)) {
            GTEST_SKIP() << "Xvfb or xdotool is not installed";
        }
        if (!m_server.Start()) {
            GTEST_SKIP() << "Xvfb did not start";
        }
        m_display = m_server.DisplayName();
        PluginHostTest::SetUp();
    }
    void TearDown() override {
        np::xtest::StopChild(m_demo);
        np::xtest::CloseReading(m_out);
        m_server.Stop();
        PluginHostTest::TearDown();
    }
    // The next "placed l t r b" line.
    bool NextPlace(RECT& rect) {
        std::string line;
        if (!np::xtest::WaitForLine(m_out, m_buffer, "placed ", 10000, &line)) {
            return false;
        }
        std::istringstream in(line.substr(7));
        in >> rect.left >> rect.top >> rect.right >> rect.bottom;
        return true;
    }
    // The plug-in's colour fills the rectangle to its edges and stops there. The server shows what the
    // two programs drew some time after they drew it, so the picture is awaited as a whole.
    void ExpectExactlyOver(const RECT& r) {
        auto pixel = [&](int x, int y) { return np::xtest::ScreenPixel(m_display, x, y); };
        auto checks = [&] {
            return std::vector<std::pair<const char*, bool>>{
                {"top left", pixel(r.left, r.top) == kPluginColour},
                {"bottom right", pixel(r.right - 1, r.bottom - 1) == kPluginColour},
                {"centre", pixel((r.left + r.right) / 2, (r.top + r.bottom) / 2) == kPluginColour},
                {"left of it", pixel(r.left - 1, r.top) == kTitleColour},
                {"above it", pixel(r.left, r.top - 1) == kTitleColour},
                {"right of it", pixel(r.right, r.bottom - 1) == kTitleColour},
                {"below it", pixel(r.left, r.bottom) == kTitleColour}};
        };
        np::xtest::PollUntil([&] {
            for (const auto& [what, ok] : checks()) {
                if (!ok) {
                    return false;
                }
            }
            return true;
        });
        for (const auto& [what, ok] : checks()) {
            EXPECT_TRUE(ok) << what;
        }
    }

    np::xtest::XvfbServer m_server;
    std::string m_display;
    pid_t m_demo = -1;
    int m_out = -1;
    std::string m_buffer;
};

TEST_F(PluginHostDisplay, PluginWindowLiesOverThePanelFollowsResizeAndGetsClicks) {
    InstallLibrary("good");
    Sign(m_signer);
    m_demo = np::xtest::SpawnReading({NP_PLUGIN_HOST_DEMO}, m_display, &m_out);
    ASSERT_GT(m_demo, 0);
    std::string line;
    ASSERT_TRUE(np::xtest::WaitForLine(m_out, m_buffer, "fit ", 10000, &line)) << m_buffer;
    EXPECT_EQ(line, "fit 40 20");
    RECT first{};
    ASSERT_TRUE(NextPlace(first)) << m_buffer;
    // Window (20, 20) to (520, 320); title bar 40 high; the panel 40 x 20, centred, 8 from the right end.
    EXPECT_EQ(first.left, 520 - 8 - 40);
    EXPECT_EQ(first.top, 20 + 10);
    EXPECT_EQ(first.right - first.left, 40);
    EXPECT_EQ(first.bottom - first.top, 20);
    ExpectExactlyOver(first);

    // A person makes the window wider: the panel moves with the right end, and the plug-in window too.
    ASSERT_TRUE(np::xtest::RunTool({kXdotool, "search", "--name", "plug-in host demo", "windowsize", "%@", "600",
                                    "300"},
                                   m_display));
    RECT moved{};
    ASSERT_TRUE(NextPlace(moved)) << m_buffer;
    EXPECT_EQ(moved.left, 20 + 600 - 8 - 40);
    EXPECT_EQ(moved.top, first.top);
    ExpectExactlyOver(moved);
    EXPECT_TRUE(np::xtest::PollUntil(
        [&] { return np::xtest::ScreenPixel(m_display, first.left + 5, first.top + 5) == kTitleColour; }))
        << "nothing left at the old place";

    // A click on the plug-in window reaches the plug-in, which tells the host.
    ASSERT_TRUE(np::xtest::ClickAt(m_display, (moved.left + moved.right) / 2, (moved.top + moved.bottom) / 2));
    EXPECT_TRUE(np::xtest::WaitForLine(m_out, m_buffer, "log: Method not found:[notification/clicked]", 10000))
        << m_buffer;
}

}  // namespace
