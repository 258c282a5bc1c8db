// End to end on a real X server: a skin-built window holds the six CAD property boxes filled from the
// shared example drawing; xdotool clicks pick rows like a person, and each box reports what an
// independent reader (ezdxf) lists in the drawing's DXF twin.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/Process.h"
#include "platform/win/testing/XvfbSession.h"

namespace {

namespace fs = std::filesystem;
using np::xtest::kXdotool;
using np::xtest::kXvfb;
using np::xtest::WaitForLine;

struct TBox {
    int x = 0, y = 0, w = 0, h = 0, row = 0;
};

constexpr int kScreenHeight = 480;

// The names ezdxf reads from a DXF table, one per line.
std::vector<std::string> EzdxfNames(const fs::path& dxf, const std::string& table) {
    const fs::path out = fs::temp_directory_path() / ("ezdxf_" + table + "_" + std::to_string(GetCurrentProcessId()));
    const std::string command = "/usr/bin/python3 -c \"import ezdxf,sys; d=ezdxf.readfile(sys.argv[1]); "
                                "open(sys.argv[2],'w',encoding='utf-8').write('\\n'.join(e.dxf.name for e in d." +
                                table + "))\" '" + dxf.string() + "' '" + out.string() + "'";
    std::vector<std::string> names;
    if (std::system(command.c_str()) != 0) {
        return names;
    }
    std::ifstream in(out);
    for (std::string line; std::getline(in, line);) {
        names.push_back(line);
    }
    fs::remove(out);
    return names;
}

class X11BoxesTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!np::xtest::ProgramInstalled(kXvfb) || !np::xtest::ProgramInstalled(kXdotool)) {
            GTEST_SKIP() << "Xvfb or xdotool is not installed";
        }
        if (std::system("/usr/bin/python3 -c 'import ezdxf' >/dev/null 2>&1") != 0) {
            GTEST_SKIP() << "python3 with ezdxf is needed";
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
    // Clicks the face, then row `row` of the list that drops below it, and waits for the report.
    // The list is as tall as its visible rows and kept inside the screen.
    std::string Pick(const TBox& box, int rows, int row, const std::string& prefix) {
        EXPECT_TRUE(np::xtest::ClickAt(m_display, box.x + box.w / 2, box.y + box.h / 2));
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        const int height = rows * box.row + 8;
        const int top = std::min(box.y + box.h + 2, kScreenHeight - height);
        const int y = top + 4 + row * box.row + box.row / 2;
        EXPECT_TRUE(np::xtest::ClickAt(m_display, box.x + box.w / 2, y));
        std::string line;
        if (!WaitForLine(m_out, m_buffer, prefix, 10000, &line)) {
            ADD_FAILURE() << "no report starting with " << prefix;
        }
        return line;
    }

    np::xtest::XvfbServer m_server;
    std::string m_display;
    pid_t m_demo = -1;
    int m_out = -1;
    std::string m_buffer;
};

TEST_F(X11BoxesTest, PicksReportWhatTheDrawingHolds) {
    const fs::path drawings = fs::path(NP_TEST_DATA_DIR) / "drawings";
    m_demo = np::xtest::SpawnReading({NP_CONTROLS_DEMO, (drawings / "example_2018.dwg").string(), NP_SKIN_FOLDER,
                                      "--custom-colour", "123456"},
                                     m_display, &m_out);
    ASSERT_GT(m_demo, 0);
    ASSERT_TRUE(WaitForLine(m_out, m_buffer, "ready", 30000)) << "the window did not show";
    std::map<std::string, TBox> boxes;
    std::vector<std::string> layers, linetypes, textStyles;
    for (;;) {
        std::string line;
        ASSERT_TRUE(WaitForLine(m_out, m_buffer, "", 10000, &line));
        std::istringstream in(line);
        std::string word, name;
        in >> word;
        if (word == "box") {
            TBox b;
            in >> name >> b.x >> b.y >> b.w >> b.h >> b.row;
            boxes[name] = b;
        } else if (word == "listed") {
            in >> name;
            std::string rest;
            std::getline(in, rest);
            rest = rest.empty() ? rest : rest.substr(1);
            if (name == "done") {
                break;
            }
            (name == "layer" ? layers : name == "linetype" ? linetypes : textStyles).push_back(rest);
        }
    }
    ASSERT_EQ(boxes.size(), 6u);
    // The boxes list what an independent reader finds in the drawing's DXF twin; the layer box also
    // holds the demo's category and the default measure category the layer cache created.
    const std::vector<std::string> ezLayers = EzdxfNames(drawings / "example_2018.dxf", "layers");
    ASSERT_FALSE(ezLayers.empty());
    std::vector<std::string> expectedLayers = ezLayers;
    expectedLayers.push_back("MIREL_MEASURE_CUSTOM");  // the demo's own category, made first
    expectedLayers.push_back("MIREL_MEASURE_DEFAULT");
    EXPECT_EQ(layers, expectedLayers);
    EXPECT_EQ(linetypes, EzdxfNames(drawings / "example_2018.dxf", "linetypes"));
    EXPECT_EQ(textStyles, EzdxfNames(drawings / "example_2018.dxf", "styles"));

    EXPECT_EQ(Pick(boxes["layer"], int(layers.size()), 1, "layer"), "layer " + ezLayers[1]);
    EXPECT_EQ(Pick(boxes["colour"], 12, 2, "colour"), "colour method 195 rgb 255 0 0 index 1");
    EXPECT_EQ(Pick(boxes["colour"], 12, 11, "colour"), "colour method 194 rgb 18 52 86 index -1")
        << "自定义 answered by the scripted colour";
    EXPECT_EQ(Pick(boxes["linetype"], int(linetypes.size()), 2, "linetype"), "linetype " + linetypes[2]);
    EXPECT_EQ(Pick(boxes["lineweight"], 12, 4, "lineweight"), "lineweight 5");
    EXPECT_EQ(Pick(boxes["measure"], 2, 0, "measure"), "measure 默认分类 on MIREL_MEASURE_DEFAULT");
    EXPECT_EQ(Pick(boxes["textstyle"], int(textStyles.size()), 0, "textstyle"), "textstyle " + textStyles[0]);
}

}  // namespace
