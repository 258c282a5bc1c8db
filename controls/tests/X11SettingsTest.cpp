// End to end on a real X server: the settings window clicked through its pages with xdotool; what it
// edits is stored through the configuration file and read back by a fresh configuration manager.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>

#include "platform/win/testing/XvfbSession.h"

namespace {

namespace fs = std::filesystem;

struct TPoint {
    int x = 0;
    int y = 0;
};
using np::xtest::kXdotool;
using np::xtest::kXvfb;
using np::xtest::WaitForLine;

// An X server with a screen large enough for the settings window (the shared one is 640 x 480).
class LargeXvfb {
public:
    ~LargeXvfb() { np::xtest::StopChild(m_pid); }
    bool Start() {
        int fds[2];
        if (::pipe(fds) != 0) {
            return false;
        }
        m_pid = np::xtest::Spawn({kXvfb, "-displayfd", "3", "-screen", "0", "1280x800x24", "-nolisten", "tcp", "-noreset"},
                                 "", -1, fds[0], fds[1]);
        ::close(fds[1]);
        std::string buffer;
        std::string line;
        const bool ok = m_pid > 0 && WaitForLine(fds[0], buffer, "", 10000, &line) && !line.empty();
        ::close(fds[0]);
        if (ok) {
            m_display = ":" + line;
        }
        return ok;
    }
    const std::string& Display() const { return m_display; }

private:
    pid_t m_pid = -1;
    std::string m_display;
};

class X11SettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (::access(kXvfb, X_OK) != 0 || ::access(kXdotool, X_OK) != 0) {
            GTEST_SKIP() << "Xvfb or xdotool is not installed";
        }
        if (!m_server.Start()) {
            GTEST_SKIP() << "Xvfb did not start";
        }
        m_home = fs::temp_directory_path() / ("np_controls_home_" + std::to_string(::getpid()));
        fs::create_directories(m_home);
        if (const char* old = ::getenv("HOME")) {
            m_oldHome = old;
        }
        ::setenv("HOME", m_home.c_str(), 1);
    }
    void TearDown() override {
        np::xtest::StopChild(m_demo);
        if (m_out >= 0) {
            ::close(m_out);
        }
        if (!m_oldHome.empty()) {
            ::setenv("HOME", m_oldHome.c_str(), 1);
        }
        std::error_code ec;
        fs::remove_all(m_home, ec);
    }
    void Click(const std::string& name) {
        auto it = m_at.find(name);
        ASSERT_NE(it, m_at.end()) << name;
        ASSERT_TRUE(np::xtest::ClickAt(m_server.Display(), it->second.x, it->second.y)) << name;
        ::usleep(250 * 1000);
    }
    std::string Value(const std::string& prefix) {
        std::string line;
        if (!WaitForLine(m_out, m_buffer, prefix + " ", 10000, &line)) {
            ADD_FAILURE() << "no line " << prefix;
            return {};
        }
        return line.substr(prefix.size() + 1);
    }

    LargeXvfb m_server;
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
                                     m_server.Display(), &m_out);
    ASSERT_GT(m_demo, 0);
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
    Click("title");
    Click("btnModel");
    Click("ckOnlyViewportForModel");
    Click("btnMeasure");
    Click("ckShowMeasureResWnd");
    Click("btnDimension");
    Click(autoSizeBefore == "1" ? "ckManualDimSize" : "ckAutoDimSize");
    Click("btnBackup");
    Click("dpNBTInterval");
    ASSERT_TRUE(np::xtest::RunTool({kXdotool, "key", "ctrl+a", "BackSpace", "BackSpace", "BackSpace", "type", "33"},
                                   m_server.Display()));
    ::usleep(250 * 1000);
    Click("title");
    Click("btnNAddBMaxCount");
    Click("btnNormal");
    Click("ckFileMonitor");
    Click("ckDevDirectX");
    Click("btnOK");
    EXPECT_EQ(Value("result"), "1");
    EXPECT_EQ(Value("stored backuptinterval"), "33");
    EXPECT_EQ(std::stoi(Value("stored backupmaxcount")), std::min(maxCountBefore + 1, 30));
    EXPECT_NE(Value("stored onlyviewportformodel"), viewportBefore);
    EXPECT_NE(Value("stored isshowmeasureresultwnd"), resultWndBefore);
    EXPECT_NE(Value("stored measureautosize"), autoSizeBefore);
    EXPECT_EQ(Value("stored odavdname"), "WinDirectX.txv");
    EXPECT_EQ(Value("stored fmenable"), "0") << "written the moment it was switched";
}

}  // namespace
