#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "kit/io/dxf/DxfFilers.h"
#include "kit/io/dxf/DxfGroupWriter.h"
#include "kit/io/dxf/DxfFlatDocument.h"
#include "kit/io/dxf/tests/DxfFlatCompare.h"
#include "kit/io/dxf/tests/DxfTestFiles.h"

namespace dxf {
namespace {

// A drawing large enough to be read in parts, with what could mislead a part's start: layers named
// "0", comments, text values "0" and "  0", binary groups in hexadecimal, CRLF line ends.
std::string BigDrawing(int entities, const char* eol = "\r\n") {
    std::string out;
    auto group = [&](const char* code, const std::string& value) {
        out += code;
        out += eol;
        out += value;
        out += eol;
    };
    group("  0", "SECTION");
    group("  2", "HEADER");
    group("  9", "$ACADVER");
    group("  1", "AC1015");
    group("  9", "$DWGCODEPAGE");
    group("  3", "ANSI_1252");
    group("  0", "ENDSEC");
    group("  0", "SECTION");
    group("  2", "ENTITIES");
    for (int i = 0; i < entities; ++i) {
        if (i % 7 == 0) {
            group("999", "0");
        }
        group("  0", i % 3 == 0 ? "TEXT" : "LINE");
        group("  5", std::to_string(100 + i));
        group("100", "AcDbEntity");
        group("  8", "0");
        group(" 10", std::to_string(i) + ".5");
        group(" 20", "-" + std::to_string(i));
        group(" 30", "0.0");
        if (i % 3 == 0) {
            group("  1", i % 2 ? "0" : "  0");
            group(" 40", "2.5");
        } else {
            group(" 11", "1e3");
            group(" 21", "0");
            group(" 31", "0");
        }
        if (i % 11 == 0) {
            group("310", "00FF10AB");
        }
        group(" 62", std::to_string(i % 256));
    }
    group("  0", "ENDSEC");
    group("  0", "EOF");
    return out;
}

TEST(DxfFlatDocument, ReadingInPartsGivesWhatOnePassGives) {
    for (const char* eol : {"\r\n", "\n"}) {
        const std::string data = BigDrawing(3000, eol);
        CDxfFlatDocument once;
        TDxfError error;
        ASSERT_TRUE(once.Read(data, error, 1)) << error.message;
        ASSERT_EQ(once.FindSection("ENTITIES")->records.size(), 3000u);
        std::uint64_t maxHandle = 0;
        for (int i = 0; i < 3000; ++i) {
            std::uint64_t h = 0;
            ASSERT_TRUE(DxfParseHandle(std::to_string(100 + i), h));
            maxHandle = std::max(maxHandle, h);
        }
        EXPECT_EQ(once.MaxHandle(), maxHandle);
        EXPECT_EQ(once.FindSection("ENTITIES")->records[1].Find(310), nullptr);
        ASSERT_NE(once.FindSection("ENTITIES")->records[0].Find(310), nullptr);
        EXPECT_EQ(once.FindSection("ENTITIES")->records[0].Find(310)->text,
                  std::string("\x00\xFF\x10\xAB", 4));
        for (std::size_t parts : {2u, 3u, 4u, 7u, 16u}) {
            CDxfFlatDocument split;
            ASSERT_TRUE(split.Read(data, error, parts)) << error.message;
            test::ExpectSame(once, split, std::to_string(parts) + " parts");
        }
    }
}

// Broken files report the same error, at the same line, however they are split: a value "0" before a
// line that looks like a record type (a part may start there by mistake), a bad number, a cut file.
TEST(DxfFlatDocument, ErrorsInLaterPartsNameTheirLine) {
    const std::string good = BigDrawing(4000, "\n");
    struct TCase {
        const char* name;
        std::string data;
        EDxfStatus status;
    };
    std::size_t mid = good.find("\n  0\nLINE\n", good.size() * 3 / 4) + 1;
    std::string misleading = good.substr(0, mid) + "  1\n0\nLINE\n" + good.substr(mid);
    std::string badNumber = good.substr(0, mid) + " 40\n1.2.3\n" + good.substr(mid);
    std::string cut = good.substr(0, good.size() * 2 / 3);
    // The same trap placed where a reading in two parts guesses the second part starts (a third of
    // the way in: the first part is the calling thread's half share): a comment pads it there.
    const std::size_t g = good.size();
    const std::size_t m0 = good.rfind("\n  0\nLINE\n", g / 3 - 200) + 1;
    const std::size_t k = (g - 3 * m0 - 2) / 2;
    std::string trapped =
        good.substr(0, m0) + "999\n" + std::string(k, 'x') + "\n  1\n0\nLINE\n" + good.substr(m0);
    const std::size_t trapValueLine = m0 + 4 + k + 1 + 4;
    ASSERT_EQ(trapped.find('\n', trapped.size() / 3) + 1, trapValueLine);  // the guess lands on it
    const TCase cases[] = {
        {"misleading record start", misleading, EDxfStatus::kBadGroupCode},
        {"bad number", badNumber, EDxfStatus::kBadValue},
        {"cut", cut, EDxfStatus::kTruncated},
        {"misleading record start in the middle", trapped, EDxfStatus::kBadGroupCode},
    };
    for (const auto& c : cases) {
        CDxfFlatDocument once;
        TDxfError first;
        ASSERT_FALSE(once.Read(c.data, first, 1)) << c.name;
        EXPECT_EQ(first.status, c.status) << c.name << ": " << first.message;
        EXPECT_TRUE(once.Sections().empty()) << c.name;
        if (c.status != EDxfStatus::kTruncated && c.data != trapped) {
            // the line of the inserted group's value or code, counted by hand
            std::size_t line =
                1 + static_cast<std::size_t>(std::count(c.data.begin(), c.data.begin() + mid, '\n'));
            EXPECT_TRUE(first.line == line + 1 || first.line == line + 2) << c.name << ": " << first.message;
        }
        if (c.data == trapped) {
            std::size_t line = 1 + static_cast<std::size_t>(std::count(
                                       c.data.begin(), c.data.begin() + std::ptrdiff_t(trapValueLine), '\n'));
            EXPECT_EQ(first.line, line + 1) << first.message;  // "LINE" read as a group code
        }
        for (std::size_t parts : {2u, 4u, 5u}) {
            CDxfFlatDocument split;
            TDxfError error;
            ASSERT_FALSE(split.Read(c.data, error, parts)) << c.name;
            EXPECT_EQ(error.status, first.status) << c.name << " in " << parts << " parts";
            EXPECT_EQ(error.line, first.line) << c.name << " in " << parts << " parts";
            EXPECT_EQ(error.offset, first.offset) << c.name << " in " << parts << " parts";
            EXPECT_EQ(error.message, first.message) << c.name << " in " << parts << " parts";
        }
    }
}

// The groups of records are held in room sized by their bytes for the shortest groups a text file
// can have; a binary R12 file packs them tighter still (a one-byte code and an empty string), and its
// records must come back whole, read all at once or a stretch at a time, in one part or in several.
// Views of kept bytes stay whole while more are kept, small ones sharing blocks and large ones in
// blocks of their own, and after the store moves; the store moved from starts again empty.
TEST(DxfFlatDocument, KeptBytesStayWhereTheirViewsPoint) {
    std::vector<std::string> values;
    for (std::size_t size : {0u, 1u, 7u, 8191u, 8192u, 20000u, 32768u, 40000u, 3u, 100000u, 5u}) {
        for (int k = 0; k < 5; ++k) {
            std::string v(size, '\0');
            for (std::size_t i = 0; i < size; ++i) {
                v[i] = static_cast<char>((i * 31 + size + static_cast<std::size_t>(k)) % 251);
            }
            values.push_back(std::move(v));
        }
    }
    CDxfTextStore store;
    std::vector<std::string_view> views;
    for (const std::string& v : values) {
        views.push_back(store.Keep(v));
        EXPECT_NE(views.back().data(), nullptr);
    }
    CDxfTextStore moved(std::move(store));
    EXPECT_TRUE(store.Empty());
    EXPECT_EQ(store.Keep("again"), "again");
    for (std::size_t i = 0; i < values.size(); ++i) {
        ASSERT_EQ(views[i], values[i]) << "value " << i << " of " << values[i].size() << " bytes";
    }
}

TEST(DxfFlatDocument, GroupsDenserThanAnyTextFileComeBackWhole) {
    constexpr int kEmpty = 200000;
    std::string data;
    CDxfGroupWriter writer(data, true, true);
    writer.String(0, "SECTION");
    writer.String(2, "HEADER");
    writer.String(9, "$ACADVER");
    writer.String(1, "AC1009");
    writer.String(0, "ENDSEC");
    writer.String(0, "SECTION");
    writer.String(2, "ENTITIES");
    writer.String(0, "TEXT");
    writer.String(8, "0");
    for (int i = 0; i < kEmpty; ++i) {
        writer.String(1, "");
    }
    writer.String(0, "LINE");
    writer.String(8, "WALLS");
    writer.Double(10, 1.5);
    writer.String(0, "ENDSEC");
    writer.String(0, "EOF");
    auto expectWhole = [&](std::span<const TDxfRecordView> records, const std::string& how) {
        ASSERT_EQ(records.size(), 2u) << how;
        ASSERT_EQ(records[0].type, "TEXT") << how;
        ASSERT_EQ(records[0].groups.size(), std::size_t(kEmpty) + 1) << how;
        EXPECT_EQ(records[0].groups.front().text, "0") << how;
        const bool allEmpty = std::all_of(records[0].groups.begin() + 1, records[0].groups.end(),
                                          [](const TDxfGroupView& g) { return g.code == 1 && g.text.empty(); });
        EXPECT_TRUE(allEmpty) << how;
        ASSERT_EQ(records[1].groups.size(), 2u) << how;
        EXPECT_EQ(records[1].Text(8), "WALLS") << how;
        ASSERT_NE(records[1].Find(10), nullptr) << how;
        EXPECT_EQ(records[1].Find(10)->real, 1.5) << how;
    };
    for (std::size_t parts : {1u, 3u}) {
        const std::string how = std::to_string(parts) + " part(s)";
        CDxfFlatDocument all;
        TDxfError error;
        ASSERT_TRUE(all.Read(data, error, parts)) << error.message;
        ASSERT_TRUE(all.WasBinary());
        expectWhole(all.FindSection("ENTITIES")->records, how + ", all at once");

        CDxfFlatDocument deferred;
        ASSERT_TRUE(deferred.Read(data, error, parts, EDxfDeferEntities::kAlways)) << error.message;
        ASSERT_TRUE(deferred.IsDeferred(*deferred.FindSection("ENTITIES")));
        expectWhole(deferred.LoadGroups(0, deferred.DeferredCount()), how + ", deferred");
    }
}

// The records of `onePass`, tokenised once, against those of `twoPasses`, whose groups were read
// again from the data (those of its entities through LoadGroups).
void ExpectSameRecords(const CDxfFlatDocument& onePass, CDxfFlatDocument& twoPasses, const std::string& what) {
    ASSERT_EQ(onePass.Sections().size(), twoPasses.Sections().size()) << what;
    test::ExpectSameFileFacts(onePass, twoPasses, what);
    for (std::size_t s = 0; s < onePass.Sections().size(); ++s) {
        const TDxfSectionView& section = twoPasses.Sections()[s];
        const std::span<const TDxfRecordView> a = onePass.Sections()[s].records;
        const std::span<const TDxfRecordView> b =
            twoPasses.IsDeferred(section) ? twoPasses.LoadGroups(0, twoPasses.DeferredCount()) : section.records;
        EXPECT_FALSE(onePass.IsDeferred(onePass.Sections()[s])) << what;
        ASSERT_EQ(a.size(), b.size()) << what << " section " << section.name;
        for (std::size_t r = 0; r < a.size(); ++r) {
            ASSERT_TRUE(a[r].type == b[r].type && a[r].headless == b[r].headless && a[r].line == b[r].line)
                << what << " section " << section.name << " record " << r;
            ASSERT_EQ(a[r].groups.size(), b[r].groups.size()) << what << " record " << r << " " << a[r].type;
            for (std::size_t i = 0; i < a[r].groups.size(); ++i) {
                ASSERT_TRUE(test::SameGroup(a[r].groups[i], b[r].groups[i]))
                    << what << " record " << r << " group " << i << ": " << a[r].groups[i].text << " / "
                    << b[r].groups[i].text;
            }
        }
    }
}

// A file small enough is tokenised once, its records taking their groups from that reading; in parts
// (records then run from one part into the next), with text in the file's code page and escapes,
// binary groups in hexadecimal and comments, it gives the groups a second reading gives.
TEST(DxfFlatDocument, OnePassGivesTheGroupsOfASecondReading) {
    std::string data = BigDrawing(4000);
    std::string text = "  0\r\nTEXT\r\n  8\r\ncaf\xE9\r\n  1\r\n\\U+4E2D caf\xE9 \\M+18140\r\n";
    data.insert(data.find("ENTITIES\r\n") + 10, text);
    auto files = test::RealDxfFiles();
    std::vector<std::pair<std::string, std::string>> cases{{"generated", data}};
    for (const auto& path : files) {
        std::ifstream in(path, std::ios::binary);
        cases.emplace_back(path.filename().string(),
                           std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
    }
    for (const auto& [name, bytes] : cases) {
        for (std::size_t parts : {1u, 5u}) {
            const std::string what = name + ", " + std::to_string(parts) + " part(s)";
            CDxfFlatDocument once;
            CDxfFlatDocument twice;
            TDxfError error;
            ASSERT_TRUE(once.Read(bytes, error, parts)) << what << ": " << error.message;
            ASSERT_TRUE(twice.Read(bytes, error, parts, EDxfDeferEntities::kAlways)) << what << ": " << error.message;
            ExpectSameRecords(once, twice, what);
        }
    }
    // The decoded text is the records'.
    CDxfFlatDocument doc;
    TDxfError error;
    ASSERT_TRUE(doc.Read(data, error, 5)) << error.message;
    const TDxfRecordView& first = doc.FindSection("ENTITIES")->records.front();
    EXPECT_EQ(first.Text(8), "caf\xC3\xA9");
    EXPECT_EQ(first.Text(1).substr(0, 3), "\xE4\xB8\xAD");
}

TEST(DxfFlatDocument, RealDrawingsReadTheSameInParts) {
    const auto files = test::RealDxfFiles();
    NP_REQUIRE_DXF_FILES(files);
    for (const auto& path : files) {
        std::ifstream in(path, std::ios::binary);
        const std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        CDxfFlatDocument once;
        CDxfFlatDocument split;
        TDxfError error;
        ASSERT_TRUE(once.Read(data, error, 1)) << path << ": " << error.message;
        ASSERT_TRUE(split.Read(data, error, 4)) << path << ": " << error.message;
        test::ExpectSame(once, split, path.filename().string());
    }
}

}  // namespace
}  // namespace dxf

namespace dxf {
namespace {

// A drawing with what a part's reader looks at again: sections one after another and an empty one,
// comments where a section starts, handles (and $HANDSEED's, which names no object), text and record
// types to decode, hexadecimal bytes, and a record of more groups than a run holds. `codeLine` writes
// each code line.
std::string RunsDrawing(const std::function<std::string(int)>& codeLine, const char* eol) {
    std::string out;
    auto group = [&](int code, const std::string& value) { out += codeLine(code) + eol + value + eol; };
    group(0, "SECTION");
    group(999, "a comment before the name");
    group(2, "HEADER");
    group(9, "$ACADVER");
    group(1, "AC1015");
    group(9, "$HANDSEED");
    group(5, "FFFF");
    group(9, "$DWGCODEPAGE");
    group(3, "ANSI_1252");
    group(0, "ENDSEC");
    group(0, "SECTION");
    group(2, "CLASSES");
    group(0, "ENDSEC");
    group(0, "SECTION");
    group(2, "ENTITIES");
    for (int i = 0; i < 40; ++i) {
        group(0, i % 9 == 4 ? "L\xC4NE" : "LINE");
        group(5, std::to_string(100 + i));
        group(330, "1F");
        group(100, "AcDbEntity");
        group(8, i % 5 == 0 ? "Stra\xDF" "e" : "0");
        if (i % 7 == 0) {
            group(999, "0");
        }
        group(10, std::to_string(i) + ".5");
        group(20, "-1234.567890123456");
        group(70, "     " + std::to_string(i % 10));
        group(1000, "x\\Py");
        if (i % 11 == 0) {
            group(310, "00FF10AB");
        }
    }
    group(0, "LWPOLYLINE");
    group(5, "ABC");
    group(90, "      300");
    for (int i = 0; i < 300; ++i) {
        group(10, std::to_string(i));
        group(20, std::to_string(i) + ".25");
    }
    group(0, "ENDSEC");
    group(999, "between sections");
    group(0, "SECTION");
    group(2, "OBJECTS");
    group(0, "DICTIONARY");
    group(5, "C");
    group(0, "ENDSEC");
    group(0, "EOF");
    return out;
}

// Groups read in runs and groups read one at a time (code lines that runs leave to Next, led by a
// tab) make the same document: the same records, groups, lines, handles and decoded text, and, cut
// short anywhere, the same error.
TEST(DxfFlatDocument, GroupsReadInRunsAndOneByOneMakeTheSameDocument) {
    const auto usual = [](int code) {
        std::string text = std::to_string(code);
        return std::string(text.size() < 3 ? 3 - text.size() : 0, ' ') + text;
    };
    const auto unusual = [&](int code) { return "\t" + usual(code); };
    for (const char* eol : {"\r\n", "\n"}) {
        const std::string inRuns = RunsDrawing(usual, eol);
        const std::string oneByOne = RunsDrawing(unusual, eol);
        for (const auto defer : {EDxfDeferEntities::kNo, EDxfDeferEntities::kAlways}) {
            CDxfFlatDocument a;
            CDxfFlatDocument b;
            TDxfError errorA;
            TDxfError errorB;
            ASSERT_TRUE(a.Read(inRuns, errorA, 1, defer)) << errorA.message;
            ASSERT_TRUE(b.Read(oneByOne, errorB, 1, defer)) << errorB.message;
            test::ExpectSame(a, b, defer == EDxfDeferEntities::kNo ? "whole" : "deferred");
            EXPECT_EQ(a.MaxHandle(), 0xABCu);
            ASSERT_EQ(a.DeferredCount(), b.DeferredCount());
            const auto loadedA = a.LoadGroups(0, a.DeferredCount());
            const std::vector<TDxfRecordView> recordsA(loadedA.begin(), loadedA.end());
            const auto loadedB = b.LoadGroups(0, b.DeferredCount());
            ASSERT_EQ(recordsA.size(), loadedB.size());
            for (std::size_t r = 0; r < recordsA.size(); ++r) {
                ASSERT_EQ(recordsA[r].type, loadedB[r].type);
                ASSERT_EQ(recordsA[r].line, loadedB[r].line);
                ASSERT_EQ(recordsA[r].groups.size(), loadedB[r].groups.size()) << "record " << r;
                for (std::size_t i = 0; i < recordsA[r].groups.size(); ++i) {
                    ASSERT_TRUE(test::SameGroup(recordsA[r].groups[i], loadedB[r].groups[i])) << r << " " << i;
                }
            }
        }
        // Cut after each line (the two drawings' lines match one for one).
        std::vector<std::size_t> ends;
        std::vector<std::size_t> otherEnds;
        for (std::size_t at = inRuns.find('\n'); at != std::string::npos; at = inRuns.find('\n', at + 1)) {
            ends.push_back(at + 1);
        }
        for (std::size_t at = oneByOne.find('\n'); at != std::string::npos; at = oneByOne.find('\n', at + 1)) {
            otherEnds.push_back(at + 1);
        }
        ASSERT_EQ(ends.size(), otherEnds.size());
        for (std::size_t line = 0; line + 1 < ends.size(); line += 3) {
            CDxfFlatDocument a;
            CDxfFlatDocument b;
            TDxfError errorA;
            TDxfError errorB;
            const bool okA = a.Read(std::string_view(inRuns).substr(0, ends[line]), errorA, 1);
            const bool okB = b.Read(std::string_view(oneByOne).substr(0, otherEnds[line]), errorB, 1);
            ASSERT_FALSE(okA) << "cut after line " << line + 1;
            ASSERT_FALSE(okB) << "cut after line " << line + 1;
            EXPECT_EQ(errorA.status, errorB.status) << "cut after line " << line + 1;
            EXPECT_EQ(errorA.line, errorB.line) << "cut after line " << line + 1;
            EXPECT_EQ(errorA.message, errorB.message) << "cut after line " << line + 1;
        }
    }
}

}  // namespace
}  // namespace dxf
