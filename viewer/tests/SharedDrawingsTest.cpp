#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/StringHelpers.h"
#include "platform/core/CrtString.h"
#include "viewer/tests/ViewerTestSupport.h"

namespace np::viewer::testing {
namespace {

namespace fs = std::filesystem;

// The release a DXF file says it is ("AC1015" ...), from its header.
std::string DxfRelease(const fs::path& dxf) {
    std::ifstream in(dxf);
    std::string line;
    while (std::getline(in, line)) {
        if (line.find("$ACADVER") != std::string::npos) {
            std::getline(in, line);  // group code 1
            std::getline(in, line);
            while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) {
                line.pop_back();
            }
            return line;
        }
    }
    return {};
}

// The layout names ezdxf (an independent reader) lists for a DXF file, in tab order.
std::vector<std::wstring> EzdxfLayouts(const fs::path& dxf) {
    const std::string command =
        "/usr/bin/python3 -c \"import ezdxf,sys; d=ezdxf.readfile(sys.argv[1]); "
        "print('\\n'.join(d.layouts.names_in_taborder()))\" '" +
        dxf.string() + "' 2>/dev/null";
    std::vector<std::wstring> names;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char line[512];
        while (std::fgets(line, sizeof line, pipe)) {
            std::string text(line);
            while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) {
                text.pop_back();
            }
            if (!text.empty()) {
                names.push_back(Utf8ToWide(text));
            }
        }
        ::pclose(pipe);
    }
    return names;
}

using SharedDrawingsTest = ViewerTest;

TEST_F(SharedDrawingsTest, EveryDrawingOpensWithTheLayoutTabsEzdxfLists) {
    const fs::path folder = fs::path(NP_TEST_DATA_DIR) / "drawings";
    if (!fs::is_directory(folder)) {
        GTEST_SKIP() << "the shared drawings are missing at " << folder;
    }
    CPVMainFrame* frame = ShowMainWindow();
    int checked = 0;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const fs::path path = entry.path();
        if (path.extension() != ".dwg" && path.extension() != ".dxf") {
            continue;
        }
        fs::path twin = path;
        twin.replace_extension(".dxf");
        // Files before release 2000 have no layouts of their own; ezdxf makes one up for them.
        if (DxfRelease(twin) < "AC1015") {
            continue;
        }
        const std::vector<std::wstring> expected = EzdxfLayouts(twin);
        if (expected.empty()) {
            continue;  // ezdxf cannot read this twin: nothing to compare with
        }
        CCadDoc* doc = OpenAndWait(path.wstring());
        ASSERT_NE(doc, nullptr) << path;
        EXPECT_TRUE(doc->IsLoaded()) << path;
        // The model tab first ("模型"), then one tab per paper layout in ezdxf's order.
        EXPECT_EQ(doc->GetModelTab()->StateText(0), L"模型") << path;
        std::vector<std::wstring> paper(expected.begin() + 1, expected.end());
        EXPECT_EQ(_wcsicmp(expected.front().c_str(), L"Model"), 0) << path;
        EXPECT_EQ(doc->GetLayoutNames(), paper) << path;
        ++checked;
        int refused = 0;
        frame->GetDocFrame()->CloseAllDocuments(refused);
        td::PumpUntilIdle();
    }
    EXPECT_GE(checked, 10);
}

}  // namespace
}  // namespace np::viewer::testing
