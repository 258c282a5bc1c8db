/*
 * Checks the rules behind opening, dropping and saving files by calling them directly, without a
 * main window or a drawing. Most tests walk a table of cases and name the failing row in the
 * message. Routing turns file paths and an action word into ordered steps, and the drop filter
 * decides which paths get that far. The save tests tie together the configured version number, the
 * version code and the numbered dialog entry, then check the name proposed for the file. Two tests
 * work in a fresh temporary folder and remove it at the end.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "viewer/docframe/DocTab.h"
#include "viewer/mainframe/OpenRouting.h"
#include "viewer/mainframe/SaveChoices.h"

namespace {

namespace fs = std::filesystem;

// Cuts each wide character to one byte, which is readable for ASCII paths only; use it for failure
// messages, not for comparisons.
std::string Narrow(const std::wstring& text) {
    return std::string(text.begin(), text.end());
}

TEST(OpenRouting, EachFileTakesTheRoadOfItsExtensionAndTheLastDrawingTheAction) {
    struct Step {
        OpenRoad road;
        const wchar_t* path;
        int action;
        const wchar_t* row;
    };
    // The word ends up either as an action code or as a tool row: "topdf" with two drawings leaves
    // a.dwg at 0 and gives b.dwg 3, while "measure" keeps code 0 and fills the row. Files of other
    // kinds yield no step, and in "/d.dwg/file" the dot belongs to the folder, so it is no drawing
    // either.
    const struct {
        std::vector<std::wstring> files;
        const wchar_t* word;
        std::vector<Step> steps;
    } cases[] = {
        {{L"/d/A.PDF"}, L"", {{OpenRoad::Pdf, L"/d/A.PDF", 0, L""}}},
        {{L"/d/a.dwg", L"/d/b.pdf"},
         L"print",
         {{OpenRoad::Drawing, L"/d/a.dwg", 0, L""}, {OpenRoad::Pdf, L"/d/b.pdf", 0, L""}}},
        {{L"/d/a.dwg", L"/d/b.dwg"},
         L"topdf",
         {{OpenRoad::Drawing, L"/d/a.dwg", 0, L""}, {OpenRoad::Drawing, L"/d/b.dwg", 3, L""}}},
        {{L"/d/a.dwg"}, L"Print", {{OpenRoad::Drawing, L"/d/a.dwg", 0, L""}}},
        {{L"/d/a.DXF"}, L"toimg", {{OpenRoad::Drawing, L"/d/a.DXF", 4, L""}}},
        {{L"/d/a.dwg"}, L"viewrect", {{OpenRoad::Drawing, L"/d/a.dwg", 1, L""}}},
        {{L"/d/a.dwg"}, L"measure", {{OpenRoad::Drawing, L"/d/a.dwg", 0, L"measure"}}},
        {{L"/d/plan.dwfx", L"/d/notes.txt", L"/d/noext", L"/d.dwg/file"},
         L"",
         {{OpenRoad::Dwf, L"/d/plan.dwfx", 0, L""}}},
    };
    for (const auto& c : cases) {
        const std::vector<TOpenStep> steps = RouteOpenFiles(c.files, c.word);
        // Must stop the test on a mismatch, because the loop below indexes both lists with the
        // same i.
        ASSERT_EQ(steps.size(), c.steps.size()) << Narrow(c.files.front()) << " " << Narrow(c.word);
        for (size_t i = 0; i < steps.size(); ++i) {
            EXPECT_EQ(steps[i].road, c.steps[i].road) << Narrow(c.steps[i].path);
            EXPECT_EQ(steps[i].path, c.steps[i].path);
            EXPECT_EQ(steps[i].actionCode, c.steps[i].action)
                << Narrow(c.steps[i].path) << " " << Narrow(c.word);
            EXPECT_EQ(steps[i].toolRow, c.steps[i].row);
        }
    }
}

TEST(OpenRouting, DropsRefuseMoreThanAHundredFilesAndSkipFolders) {
    // mkdtemp writes the final name over the X's, so the pattern has to be a modifiable string.
    std::string pattern = (std::filesystem::temp_directory_path() / "np-drop-XXXXXX").string();
    const fs::path dir = ::mkdtemp(pattern.data());
    // The folder carries a drawing's extension, so a check of the extension alone would let it
    // through.
    fs::create_directories(dir / "folder.dwg");
    // One path repeated 101 times: repeats count towards the limit and are not merged, as the 100
    // results after pop_back show. The file itself is never created.
    std::vector<std::wstring> many(101, (dir / "a.dwg").wstring());
    EXPECT_TRUE(FilterDroppedFiles(many).empty());
    many.pop_back();
    EXPECT_EQ(FilterDroppedFiles(many).size(), 100u);

    // A path far longer than the old 260 characters is kept whole.
    std::wstring longName(300, L'长');
    // No such file exists, and 300 of these characters are too long for a usual file name, so a
    // failed lookup must not drop the path.
    const std::wstring longPath = dir.wstring() + L"/" + longName + L".dxf";
    const std::vector<std::wstring> taken =
        FilterDroppedFiles({(dir / "folder.dwg").wstring(), (dir / "plan.dwg").wstring(),
                            dir.wstring() + L"/", (dir / "readme.txt").wstring(), longPath});
    ASSERT_EQ(taken.size(), 2u);
    EXPECT_EQ(taken[0], (dir / "plan.dwg").wstring());
    EXPECT_EQ(taken[1], longPath);
    fs::remove_all(dir);
}

TEST(SaveChoices, VersionsEntriesAndPreselection) {
    // Indexed by the configured value, 0 to 7; both ends give 33.
    const int codes[] = {33, 31, 29, 27, 25, 23, 21, 33};
    for (int value = 0; value <= 7; ++value) {
        EXPECT_EQ(VersionCodeOfSaveVersion(value), codes[value]) << value;
    }
    ASSERT_EQ(SaveAsEntries().size(), 18u);
    // Entries are numbered from 1 to 18, six for each format, so version 29 is entry 3 as DWG and
    // entry 9 as DXF. Number 0 is accepted too and gives version 33.
    EXPECT_EQ(SaveAsEntryAt(3).version, 29);
    EXPECT_EQ(SaveAsEntryAt(3).format, 0);
    EXPECT_STREQ(SaveAsEntryAt(3).description, L"DWG文件[R2010-R2012](*.dwg)");
    EXPECT_EQ(SaveAsEntryAt(9).format, 1);
    EXPECT_EQ(SaveAsEntryAt(9).version, 29);
    EXPECT_EQ(SaveAsEntryAt(18).format, 2);
    EXPECT_EQ(SaveAsEntryAt(18).version, 23);
    EXPECT_EQ(SaveAsEntryAt(0).version, 33);
    const struct {
        const wchar_t* ext;
        int saveVersion;
        int entry;
    } cases[] = {{L"dwg", 2, 3}, {L"DXF", 2, 9}, {L"dwg", 6, 1},
                 {L"dxf", 6, 7}, {L"dwg", 0, 1}, {L"dwg", 5, 6}};
    // The entry is the save version plus 1, and 6 more for DXF in either letter case: 2 gives 3 or
    // 9. Save version 6 selects the first entry of its format, 1 or 7.
    for (const auto& c : cases) {
        EXPECT_EQ(PreselectedSaveEntry(c.ext, c.saveVersion), c.entry)
            << Narrow(c.ext) << " " << c.saveVersion;
    }
    const std::wstring filter = SaveAsFilterText();
    // 25 is the length of the first description, so this checks only how the filter begins.
    EXPECT_EQ(filter.substr(0, 25), L"DWG文件[R2018-R2022](*.dwg)");
}

TEST(SaveChoices, ProposedNamesAreFreeAndFollowThePath) {
    std::string pattern = (std::filesystem::temp_directory_path() / "np-save-XXXXXX").string();
    const fs::path dir = ::mkdtemp(pattern.data());
    const std::wstring documents = dir.wstring();
    TSaveProposal p = ProposeSaveName(L"", true, false, documents);
    EXPECT_EQ(p.name, L"CAD文件");
    EXPECT_EQ(p.extension, L"dwg");
    EXPECT_EQ(p.folder, documents + L"/");
    // Takes the default name, so the next proposal has to move on to "(1)".
    std::ofstream(dir / "CAD文件.dwg") << "x";
    // The documents folder as the platform maps a backslash path.
    p = ProposeSaveName(L"", true, false, documents + L"/");
    EXPECT_EQ(p.name, L"CAD文件(1)");

    // A known extension keeps its letter case; the .bak path below falls back to dwg.
    p = ProposeSaveName(L"/d/plan.DXF", false, false, documents);
    EXPECT_EQ(p.extension, L"DXF");
    EXPECT_EQ(p.name, L"plan");
    EXPECT_EQ(p.folder, L"/d/");
    p = ProposeSaveName(L"/d/plan.bak", false, false, documents);
    EXPECT_EQ(p.extension, L"dwg");
    // With the third argument set, the name gains "_t3" and the extension becomes dwg although the
    // path ends in .dxf.
    p = ProposeSaveName(L"/d/plan.dxf", false, true, documents);
    EXPECT_EQ(p.name, L"plan_t3");
    EXPECT_EQ(p.extension, L"dwg");
    fs::remove_all(dir);
}

TEST(DocTabNames, FileNameCutsAtTheLastBackslashFirst) {
    // A slash separates only when the path has no backslash, and a path with neither is returned
    // whole.
    const struct {
        const wchar_t* path;
        const wchar_t* name;
    } cases[] = {{L"C:\\a/b.dwg", L"a/b.dwg"},
                 {L"/home/u/b.dwg", L"b.dwg"},
                 {L"C:\\x\\y.dxf", L"y.dxf"},
                 {L"plain.dwg", L"plain.dwg"}};
    for (const auto& c : cases) {
        EXPECT_EQ(CDocTab::FileNameOfPath(c.path), c.name) << Narrow(c.path);
    }
}

}  // namespace
