// The window built in code, on a real X server: it shows its frames and answers a person's clicks.
#include <gtest/gtest.h>

#include <string>

#include "platform/win/testing/XvfbSession.h"

namespace {

using np::xtest::kXdotool;
using np::xtest::kXvfb;
using np::xtest::PollUntil;
using np::xtest::RunTool;
using np::xtest::ScreenPixel;
using np::xtest::WaitForLine;

class DemoWindow : public ::testing::Test {
protected:
    void SetUp() override {
        if (!np::xtest::ProgramInstalled(kXvfb) || !np::xtest::ProgramInstalled(kXdotool)) {
            GTEST_SKIP() << "Xvfb or xdotool is not installed (scripts/setup installs them)";
        }
        if (!m_server.Start()) {
            GTEST_SKIP() << "Xvfb did not start";
        }
        m_display = m_server.DisplayName();
    }
    void TearDown() override {
        np::xtest::StopChild(m_demo);
        np::xtest::CloseReading(m_out);
        m_server.Stop();
    }
    np::xtest::XvfbServer m_server;
    pid_t m_demo = -1;
    int m_out = -1;
    std::string m_display;
};

TEST_F(DemoWindow, ShowsItsFramesAndAnswersClicks) {
    m_demo = np::xtest::SpawnReading({NP_UI_DEMO, "--clicks", "2"}, m_display, &m_out);
    ASSERT_GT(m_demo, 0);
    std::string out;
    ASSERT_TRUE(WaitForLine(m_out, out, "ready", 20000)) << "the demo did not show its window";
    // Window at (20, 20), 400 x 300: title bar 40 high, the button centred in the rest.
    const int bx = 20 + 200, by = 20 + 40 + 130;
    EXPECT_TRUE(PollUntil([&] { return ScreenPixel(m_display, bx, by) == 0x1677FF; }))
        << "accent button on screen";
    EXPECT_EQ(ScreenPixel(m_display, 30, 30), 0xF5F6F8u) << "title bar";
    EXPECT_EQ(ScreenPixel(m_display, 30, 300), 0xFFFFFFu) << "content";
    ASSERT_TRUE(np::xtest::ClickAt(m_display, bx, by));
    ASSERT_TRUE(WaitForLine(m_out, out, "clicked 1", 10000));
    EXPECT_TRUE(PollUntil([&] { return ScreenPixel(m_display, bx, by) == 0x0958D9; }))
        << "the click repainted the button";
    // A click beside the button is no click of it.
    ASSERT_TRUE(np::xtest::ClickAt(m_display, 40, 300));
    ASSERT_TRUE(np::xtest::ClickAt(m_display, bx, by));
    std::string line;
    ASSERT_TRUE(WaitForLine(m_out, out, "clicked", 10000, &line));
    EXPECT_EQ(line, "clicked 2");
    EXPECT_EQ(np::xtest::WaitChild(m_demo), 0) << "the demo ends after its second click";
}

TEST_F(DemoWindow, PopupShowsOverTheWindowAndClosesOnAPressOutside) {
    m_demo = np::xtest::SpawnReading({NP_UI_DEMO, "--popup"}, m_display, &m_out);
    ASSERT_GT(m_demo, 0);
    std::string out;
    ASSERT_TRUE(WaitForLine(m_out, out, "ready", 20000)) << "the demo did not show its window";
    const int bx = 20 + 200, by = 20 + 40 + 130;
    ASSERT_TRUE(PollUntil([&] { return ScreenPixel(m_display, bx, by) == 0x1677FF; }))
        << "accent button on screen";
    EXPECT_EQ(ScreenPixel(m_display, 100, 100), 0xFFFFFFu) << "content before the popup";
    ASSERT_TRUE(np::xtest::ClickAt(m_display, bx, by));
    ASSERT_TRUE(WaitForLine(m_out, out, "popup shown", 10000));
    // The popup covers (40, 70) to (200, 150) of the screen, over the window's title bar and content.
    EXPECT_TRUE(PollUntil([&] {
        return ScreenPixel(m_display, 100, 100) == 0x22AA55 && ScreenPixel(m_display, 45, 75) == 0x22AA55;
    })) << "popup over the window";
    EXPECT_EQ(ScreenPixel(m_display, 30, 30), 0xF5F6F8u) << "title bar beside the popup";
    EXPECT_EQ(ScreenPixel(m_display, 100, 200), 0xFFFFFFu) << "content below the popup";
    ASSERT_TRUE(np::xtest::ClickAt(m_display, 300, 300));
    ASSERT_TRUE(WaitForLine(m_out, out, "popup closed", 10000));
    EXPECT_TRUE(PollUntil([&] { return ScreenPixel(m_display, 100, 100) == 0xFFFFFF; }))
        << "the content shows again where the popup was";
}

}  // namespace
