#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "kit/io/dxf/DxfDocument.h"
#include "kit/io/dxf/DxfSummary.h"
#include "kit/io/dxf/tests/DxfTestFiles.h"
#include "kit/io/dxf/tests/EzdxfReference.h"

namespace dxf {
namespace {

std::string Join(const std::set<std::string>& names) {
    std::string s;
    for (const auto& n : names) {
        s += "'" + n + "' ";
    }
    return s;
}

void ExpectSameAsEzdxf(const TDxfSummary& ours, const TDxfSummary& ref, EDxfVersion version,
                       const std::string& what) {
    EXPECT_EQ(ours.layouts, ref.layouts) << what;
    for (const auto& [layout, counts] : ref.layouts) {
        auto it = ours.layouts.find(layout);
        if (it == ours.layouts.end()) {
            ADD_FAILURE() << what << ": layout " << layout << " missing";
            continue;
        }
        for (const auto& [type, n] : counts) {
            EXPECT_EQ(it->second.count(type) ? it->second.at(type) : 0, n)
                << what << " " << layout << " " << type;
        }
    }
    EXPECT_EQ(ours.layers, test::WithoutEzdxfAdditions(ref.layers, ours.layers, version))
        << what << ": ours " << Join(ours.layers) << "ezdxf " << Join(ref.layers);
    EXPECT_EQ(ours.linetypes, test::WithoutEzdxfAdditions(ref.linetypes, ours.linetypes, version)) << what;
    EXPECT_EQ(ours.styles, ref.styles) << what;
    EXPECT_EQ(ours.blocks, test::WithoutEzdxfAdditions(ref.blocks, ours.blocks, version))
        << what << ": ours " << Join(ours.blocks) << "ezdxf " << Join(ref.blocks);
}

class DxfEzdxfCrossCheck : public ::testing::Test {
protected:
    void SetUp() override {
        m_files = test::RealDxfFiles();
        NP_REQUIRE_DXF_FILES(m_files);
        if (!test::HaveEzdxf()) {
            GTEST_SKIP() << "ezdxf is not installed for " << test::kPython;
        }
    }
    std::vector<std::filesystem::path> m_files;
};

TEST_F(DxfEzdxfCrossCheck, RealFilesHoldWhatEzdxfSees) {
    for (const auto& path : m_files) {
        CDxfDocument doc;
        TDxfError error;
        ASSERT_TRUE(doc.ReadFile(path.string(), error)) << path << ": " << error.message;
        bool ok = false;
        TDxfSummary ref = test::EzdxfSummary(path.string(), ok);
        ASSERT_TRUE(ok) << "ezdxf could not read " << path;
        ExpectSameAsEzdxf(DxfSummarize(doc), ref, doc.Version(), path.filename().string());
    }
}

TEST_F(DxfEzdxfCrossCheck, WrittenFilesLoadInEzdxfWithTheSameContent) {
    auto dir = std::filesystem::temp_directory_path() / ("kit_dxf_xcheck_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    for (const auto& path : m_files) {
        CDxfDocument doc;
        TDxfError error;
        ASSERT_TRUE(doc.ReadFile(path.string(), error)) << path << ": " << error.message;
        TDxfSummary ours = DxfSummarize(doc);
        for (bool binary : {false, true}) {
            auto out = dir / (path.stem().string() + (binary ? "_bin.dxf" : "_ascii.dxf"));
            ASSERT_TRUE(doc.WriteFile(out.string(), {.binary = binary}, error)) << error.message;
            bool ok = false;
            TDxfSummary ref = test::EzdxfSummary(out.string(), ok);
            ASSERT_TRUE(ok) << "ezdxf could not read our " << out;
            ExpectSameAsEzdxf(ours, ref, doc.Version(), out.filename().string());
        }
    }
    std::filesystem::remove_all(dir);
}

TEST_F(DxfEzdxfCrossCheck, FilesWrittenByEzdxfReadLikeEzdxfReadsThem) {
    // Another writer's conventions: no CRLF, handles and codes laid out its own way, binary files of
    // R12 with one-byte codes.
    auto dir = std::filesystem::temp_directory_path() / ("kit_dxf_ezw_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    std::string script =
        "import sys, ezdxf\n"
        "d = sys.argv[1]\n"
        "for ver in ('R12', 'R2000', 'R2018'):\n"
        "    doc = ezdxf.new(ver)\n"
        "    doc.layers.add('Zeichnung \u4e2d')\n"
        "    msp = doc.modelspace()\n"
        "    msp.add_line((0, 0), (1, 1), dxfattribs={'layer': 'Zeichnung \u4e2d'})\n"
        "    msp.add_circle((2, 2), 0.5)\n"
        "    msp.add_text('Text \u00e9')\n"
        "    msp.add_polyline2d([(0, 0), (3, 0), (3, 3)])\n"
        "    doc.layout('Layout1').add_line((0, 0), (5, 5))\n"
        "    for fmt in ('asc', 'bin'):\n"
        "        doc.saveas(f'{d}/{ver}_{fmt}.dxf', fmt=fmt)\n";
    std::ofstream(dir / "make.py") << script;
    std::string cmd =
        std::string(test::kPython) + " '" + (dir / "make.py").string() + "' '" + dir.string() + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << "ezdxf could not write its files";
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        if (entry.path().extension() != ".dxf") {
            continue;
        }
        CDxfDocument doc;
        TDxfError error;
        ASSERT_TRUE(doc.ReadFile(entry.path().string(), error)) << entry.path() << ": " << error.message;
        bool ok = false;
        TDxfSummary ref = test::EzdxfSummary(entry.path().string(), ok);
        ASSERT_TRUE(ok);
        TDxfSummary ours = DxfSummarize(doc);
        ExpectSameAsEzdxf(ours, ref, doc.Version(), entry.path().filename().string());
        EXPECT_EQ(ours.layouts["Model"]["LINE"], 1) << entry.path();
        EXPECT_TRUE(ours.layers.count("Zeichnung 中")) << entry.path();
        ++files;
    }
    EXPECT_EQ(files, 6);
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace dxf
