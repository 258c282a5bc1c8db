// End to end on a real X server: the settings window clicked through its pages with xdotool; what it
// edits is stored through the configuration file and read back by a fresh configuration manager.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <thread>

#include "platform/win/testing/XvfbSession.h"

namespace {

namespace fs = std::filesystem;

// Runs the demo program as a child on its own X server and drives its settings window with mouse
// clicks and typed keys. The child prints starting values, then a centre point per control; these
// fill m_at, where Click looks its targets up by name. After OK the child prints the result and
// the stored values, which Value reads from the same pipe. The test asks for lines in the order
// the demo prints them. HOME points to a temporary folder before the child starts, so the child
// inherits it.
struct TPoint {
    int x = 0;
    int y = 0;
};
using np::xtest::kXdotool;
using np::xtest::kXvfb;
using np::xtest::WaitForLine;

class X11SettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!fs::exists(kXvfb) || !fs::exists(kXdotool)) {
            GTEST_SKIP() << "Xvfb or xdotool is not installed";
        }
        // The settings window is larger than the shared server's screen.
        if (!m_server.Start("1280x800x24")) {
            GTEST_SKIP() << "Xvfb did not start";
        }
        // A random suffix gives runs side by side their own folder, so one does not read settings
        // another stored.
        m_home = fs::temp_directory_path() / ("np_controls_home_" + std::to_string(std::random_device{}()));
        fs::create_directories(m_home);
        if (const char* old = ::getenv("HOME")) {
            m_oldHome = old;
        }
        ::setenv("HOME", m_home.c_str(), 1);
    }
    void TearDown() override {
        // The child is stopped before the folder it uses as HOME is removed.
        np::xtest::StopChild(m_demo);
        np::xtest::CloseReading(m_out);
        if (!m_oldHome.empty()) {
            ::setenv("HOME", m_oldHome.c_str(), 1);
        }
        std::error_code ec;
        fs::remove_all(m_home, ec);
    }
    // An ASSERT here leaves only this helper: the failure is recorded, but the calling test goes
    // on with its next step. The pause gives the window time to act on one click before the next
    // arrives.
    void Click(const std::string& name) {
        auto it = m_at.find(name);
        ASSERT_NE(it, m_at.end()) << name;
        ASSERT_TRUE(np::xtest::ClickAt(m_server.DisplayName(), it->second.x, it->second.y)) << name;
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
    // The added space makes the key match whole, and the value is what follows it: in "stored
    // backuptinterval 33" the prefix has 22 characters, so substr(23) gives "33".
    std::string Value(const std::string& prefix) {
        std::string line;
        if (!WaitForLine(m_out, m_buffer, prefix + " ", 10000, &line)) {
            ADD_FAILURE() << "no line " << prefix;
            return {};
        }
        return line.substr(prefix.size() + 1);
    }

    np::xtest::XvfbServer m_server;
    fs::path m_home;
    std::string m_oldHome;
    pid_t m_demo = -1;
    int m_out = -1;
    std::string m_buffer;
    std::map<std::string, TPoint> m_at;
};

TEST_F(X11SettingsTest, PagesClickedThroughAndStoredValuesReadBack) {
    const fs::path drawing = fs::path(NP_TEST_DATA_DIR) / "drawings" / "example_2018.dwg";
    m_demo = np::xtest::SpawnReading({NP_CONTROLS_DEMO, drawing.string(), NP_SKIN_FOLDER, "--settings"},
                                     m_server.DisplayName(), &m_out);
    ASSERT_GT(m_demo, 0);
    // Starting values are taken from the program, not assumed, since the checks at the end compare
    // the stored values with them.
    const std::string viewportBefore = Value("initial onlyviewportformodel");
    const std::string resultWndBefore = Value("initial isshowmeasureresultwnd");
    const std::string autoSizeBefore = Value("initial measureautosize");
    const int maxCountBefore = std::stoi(Value("initial backupmaxcount"));
    for (;;) {
        std::string line;
        ASSERT_TRUE(WaitForLine(m_out, m_buffer, "", 20000, &line)) << "the settings window did not show";
        if (line == "settings shown") {
            break;
        }
        std::istringstream in(line);
        std::string word, page, name;
        TPoint p;
        in >> word >> page >> name >> p.x >> p.y;
        if (word == "element") {
            m_at[name] = p;
        }
    }
    // The window is on the screen once its primary button shows blue there (the server composes later
    // than the program says it painted).
    const TPoint ok = m_at["btnOK"];
    ASSERT_TRUE(np::xtest::PollUntil([&] {
        const unsigned long px = np::xtest::ScreenPixel(m_server.DisplayName(), ok.x, ok.y);
        return px != 0xFFFFFFFFul && (px & 0xFF) > ((px >> 16) & 0xFF) + 60;
    }, 10000)) << "the settings window did not reach the screen";
    Click("title");
    Click("btnModel");
    Click("ckOnlyViewportForModel");
    Click("btnMeasure");
    Click("ckShowMeasureResWnd");
    Click("btnDimension");
    // Picks whichever option is not in force: with a start value of 1 the manual one is clicked,
    // so the stored value has to differ.
    Click(autoSizeBefore == "1" ? "ckManualDimSize" : "ckAutoDimSize");
    Click("btnBackup");
    Click("dpNBTInterval");
    ASSERT_TRUE(np::xtest::RunTool({kXdotool, "key", "ctrl+a", "BackSpace", "BackSpace", "BackSpace", "type", "33"},
                                   m_server.DisplayName()));
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    Click("title");
    Click("btnNAddBMaxCount");
    Click("btnNormal");
    Click("ckFileMonitor");
    Click("ckDevDirectX");
    Click("btnOK");
    EXPECT_EQ(Value("result"), "1");
    EXPECT_EQ(Value("stored backuptinterval"), "33");
    // One click adds one, up to 30: a start of 29 gives 30, and a start of 30 stays there.
    EXPECT_EQ(std::stoi(Value("stored backupmaxcount")), std::min(maxCountBefore + 1, 30));
    EXPECT_NE(Value("stored onlyviewportformodel"), viewportBefore);
    EXPECT_NE(Value("stored isshowmeasureresultwnd"), resultWndBefore);
    EXPECT_NE(Value("stored measureautosize"), autoSizeBefore);
    EXPECT_EQ(Value("stored odavdname"), "WinDirectX.txv");
    EXPECT_EQ(Value("stored fmenable"), "0") << "written the moment it was switched";
}

}  // namespace
