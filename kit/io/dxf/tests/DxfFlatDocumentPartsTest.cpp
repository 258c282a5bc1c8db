// Reading a file in parts side by side splits long records between parts: the records, their groups,
// decoded text, lines and errors are still those of a reading in one pass.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "kit/io/dxf/DxfFlatDocument.h"
#include "kit/io/dxf/tests/DxfFlatCompare.h"

namespace dxf {
namespace {

// Two polylines of `vertices` vertices each (a few hundred kilobytes: no part can start at a record)
// between small records. Inside them: text in the code page and with an escape, integer values that
// look like group codes, comments, and hexadecimal bytes.
std::string GiantRecordDrawing(int vertices, const char* eol) {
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
    for (int polyline = 0; polyline < 2; ++polyline) {
        group("  0", "LINE");
        group("  5", "A" + std::to_string(polyline));
        group("  8", "0");
        group(" 10", "1.5");
        group("  0", "LWPOLYLINE");
        group("  5", "B" + std::to_string(polyline));
        group("100", "AcDbEntity");
        group("  8", "caf\xE9");
        group(" 90", std::to_string(vertices));
        for (int i = 0; i < vertices; ++i) {
            group(" 10", std::to_string(i) + ".25");
            group(" 20", "-" + std::to_string(i % 977) + ".0625");
            switch (i % 97) {
                case 5:
                    group(" 70", "     0");  // values that read as codes in the wrong half of a group
                    group(" 71", "     1");
                    group(" 72", "     0");
                    break;
                case 11:
                    group("1000", "\\U+4E2D" + std::to_string(i));
                    break;
                case 23:
                    group("999", "  0");
                    break;
                case 41:
                    group("310", "00FF10AB");
                    break;
                default:
                    group(" 42", "0.5");
                    break;
            }
        }
    }
    group("  0", "CIRCLE");
    group("  8", "0");
    group(" 40", "2.0");
    group("  0", "ENDSEC");
    group("  0", "EOF");
    return out;
}

TEST(DxfFlatDocumentParts, RecordsRunningOnIntoLaterPartsReadWhole) {
    for (const char* eol : {"\r\n", "\n"}) {
        const std::string data = GiantRecordDrawing(6000, eol);
        CDxfFlatDocument once;
        TDxfError error;
        ASSERT_TRUE(once.Read(data, error, 1)) << error.message;
        const TDxfSectionView* entities = once.FindSection("ENTITIES");
        ASSERT_NE(entities, nullptr);
        ASSERT_EQ(entities->records.size(), 5u);
        const TDxfRecordView& polyline = entities->records[3];
        EXPECT_EQ(polyline.type, "LWPOLYLINE");
        EXPECT_EQ(polyline.Text(8), "caf\xC3\xA9");  // decoded from the code page
        ASSERT_GT(polyline.groups.size(), 18000u);
        std::size_t escapes = 0;
        for (const auto& g : polyline.groups) {
            escapes += g.code == 1000 && g.text.substr(0, 3) == "\xE4\xB8\xAD" ? 1 : 0;
        }
        EXPECT_GT(escapes, 60u);
        for (std::size_t parts : {2u, 3u, 4u, 7u, 8u, 16u}) {
            CDxfFlatDocument split;
            ASSERT_TRUE(split.Read(data, error, parts)) << error.message;
            test::ExpectSame(once, split, std::to_string(parts) + " parts");
        }
    }
}

// Where a part's start is guessed inside a long run of integer groups, a value line reads as well as
// a code line for many groups: the guess may be a line off, and the part is then read again from where
// the one before it ends. The run lies a quarter into the file, inside the first polyline, where the
// second of four parts starts; padding moves that start over both lines of a group.
TEST(DxfFlatDocumentParts, StartsGuessedInTheWrongHalfOfAGroupAreReadAgain) {
    const std::string good = GiantRecordDrawing(6000, "\n");
    std::string run;
    for (int i = 0; i < 300; ++i) {
        run += " 70\n     1\n";
    }
    const std::size_t at = good.find("\n 10\n", (good.size() - run.size()) / 4) + 1;
    CDxfFlatDocument once;
    CDxfFlatDocument split;
    TDxfError error;
    for (std::size_t pad = 0; pad < 48; ++pad) {  // the start moves a quarter of a byte a step
        const std::string data =
            good.substr(0, at) + "  1\n" + std::string(pad + 1, 'x') + "\n" + run + good.substr(at);
        ASSERT_TRUE(once.Read(data, error, 1)) << error.message;
        for (std::size_t parts : {4u, 8u}) {
            ASSERT_TRUE(split.Read(data, error, parts)) << error.message;
            test::ExpectSame(once, split,
                             "pad " + std::to_string(pad) + ", " + std::to_string(parts) + " parts");
        }
    }
}

TEST(DxfFlatDocumentParts, ErrorsInsideLongRecordsNameTheirLineInAnyNumberOfParts) {
    const std::string good = GiantRecordDrawing(6000, "\r\n");
    auto insertAt = [&](double where, const std::string& groups) {
        std::size_t at =
            good.find("\r\n 10\r\n", static_cast<std::size_t>(static_cast<double>(good.size()) * where));
        return good.substr(0, at + 2) + groups + good.substr(at + 2);
    };
    const std::string cases[] = {
        insertAt(0.45, " 40\r\n1.2.3\r\n"), insertAt(0.9, " 70\r\n99999\r\n"),
        insertAt(0.6, "abc\r\n0\r\n"),      insertAt(0.3, "  0\r\nEOF\r\n"),
        good.substr(0, good.size() / 2),    good.substr(0, good.size() * 7 / 8 + 3),
    };
    for (const auto& data : cases) {
        CDxfFlatDocument once;
        TDxfError first;
        ASSERT_FALSE(once.Read(data, first, 1));
        ASSERT_FALSE(first.message.empty());
        for (std::size_t parts : {2u, 3u, 5u, 8u}) {
            CDxfFlatDocument split;
            TDxfError error;
            ASSERT_FALSE(split.Read(data, error, parts)) << first.message;
            EXPECT_EQ(error.status, first.status) << first.message << " in " << parts << " parts";
            EXPECT_EQ(error.line, first.line) << first.message << " in " << parts << " parts";
            EXPECT_EQ(error.offset, first.offset) << first.message << " in " << parts << " parts";
            EXPECT_EQ(error.message, first.message) << " in " << parts << " parts";
            EXPECT_TRUE(split.Records().empty());
        }
    }
}

// Lines of plain text only, but for one TEXT whose layer is in the code page and whose string has an
// escape, `where` of the way into the file: the parts without such text are passed over when text is
// decoded, and the one with it is decoded wherever it falls.
std::string OneDecodedTextDrawing(double where) {
    std::string out =
        "  0\nSECTION\n  2\nHEADER\n  9\n$ACADVER\n  1\nAC1015\n  9\n$DWGCODEPAGE\n  3\nANSI_1252\n"
        "  0\nENDSEC\n  0\nSECTION\n  2\nENTITIES\n";
    constexpr int kLines = 4000;
    const int text = static_cast<int>(where * kLines);
    for (int i = 0; i < kLines; ++i) {
        if (i == text) {
            out += "  0\nTEXT\n  5\nF00\n  8\ncaf\xE9\n 10\n1.0\n 20\n2.0\n 40\n2.5\n  1\nx\\U+4E2Dy\n";
        }
        out += "  0\nLINE\n  5\n" + std::to_string(100 + i) + "\n  8\nWalls\n 10\n" + std::to_string(i) +
               ".5\n 20\n0.25\n 11\n" + std::to_string(i + 1) + ".5\n 21\n0.75\n";
    }
    out += "  0\nENDSEC\n  0\nEOF\n";
    return out;
}

TEST(DxfFlatDocumentParts, TextThatNeedsDecodingInOnePartIsDecodedWhereverItFalls) {
    for (double where : {0.0, 0.3, 0.55, 0.99}) {
        const std::string data = OneDecodedTextDrawing(where);
        CDxfFlatDocument once;
        TDxfError error;
        ASSERT_TRUE(once.Read(data, error, 1)) << error.message;
        for (std::size_t parts : {1u, 2u, 3u, 5u, 8u}) {
            const std::string what =
                std::to_string(where) + " of the way, " + std::to_string(parts) + " parts";
            CDxfFlatDocument split;
            ASSERT_TRUE(split.Read(data, error, parts)) << error.message;
            const TDxfSectionView* entities = split.FindSection("ENTITIES");
            ASSERT_NE(entities, nullptr);
            const auto text = std::find_if(entities->records.begin(), entities->records.end(),
                                           [](const TDxfRecordView& r) { return r.type == "TEXT"; });
            ASSERT_NE(text, entities->records.end()) << what;
            EXPECT_EQ(text->Text(8), "caf\xC3\xA9") << what;
            EXPECT_EQ(text->Text(1), "x\xE4\xB8\xADy") << what;
            EXPECT_EQ(entities->records.back().Text(8), "Walls") << what;
            test::ExpectSame(once, split, what);
        }
    }
}

}  // namespace
}  // namespace dxf
