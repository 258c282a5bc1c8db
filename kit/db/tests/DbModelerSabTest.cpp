// SAT text made into SAB: typed as each kind of record has its values, in the layout of the newer
// releases, and read back as the same text; text we cannot type is refused, not guessed at.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "kit/db/DbModelerSab.h"
#include "kit/db/DbModelerText.h"

namespace {

std::string textOf(const OdBinaryData& sab) {
    return odDbSatTextOfSab(sab.data(), sab.size());
}

std::string bytesOf(const OdBinaryData& sab) {
    return std::string(sab.begin(), sab.end());
}

// A square region of the newer layout, with a record of each kind we type: its faces double-sided, its
// surface bounded one way, a transform, an attribute, a string with a blank in the header.
const char* const kRegion =
    "21800 0 2 12\n"
    "16 Autodesk AutoCAD 20 ASM 223.0.1.1930 OSX 24 Mon Jun 18 11:09:59 2018\n"
    "1 9.9999999999999995e-07 1e-10\n"
    "asmheader $-1 -1 @12 223.0.1.1930 #\n"                                          // 0
    "body $-1 -1 $-1 $3 $-1 $2 #\n"                                                  // 1
    "transform $-1 -1 1 0 0 0 1 0 0 0 1 100 0 0 1 no_rotate no_reflect no_shear #\n"  // 2
    "lump $-1 -1 $-1 $-1 $4 $1 #\n"                                                  // 3
    "shell $-1 -1 $-1 $-1 $-1 $5 $-1 $3 #\n"                                         // 4
    "face $6 -1 $-1 $-1 $7 $4 $-1 $8 reversed double in #\n"                         // 5
    "persubent-acadSolidHistory-attrib $-1 -1 $-1 $-1 $5 1 2 1000000000 1001 #\n"    // 6
    "loop $-1 -1 $-1 $-1 $9 $5 #\n"                                                  // 7
    "plane-surface $-1 -1 $-1 0 0 0 0 0 1 1 0 0 reverse_v F -2.5 F 12 I I #\n"       // 8
    "coedge $-1 -1 $-1 $9 $9 $-1 $10 forward $7 0 $-1 #\n"                           // 9
    "edge $-1 -1 $-1 $11 0 $11 10 $9 $13 forward @7 unknown #\n"                     // 10
    "vertex $-1 -1 $-1 $10 2 $12 #\n"                                                // 11
    "point $-1 -1 $-1 0 0.25 -3 #\n"                                                 // 12
    "straight-curve $-1 -1 $-1 0 0 0 1 0 0 F 0 F 10 #\n";                            // 13

TEST(DbModelerSab, TextReadsBackAsItWasWithEachValueTyped) {
    const OdBinaryData sab = odDbSabOfSatText(kRegion);
    ASSERT_FALSE(sab.empty());
    const std::string expected = std::string(kRegion);
    // The same text, the numbers of the units line spelt shortest.
    std::string seen = textOf(sab);
    EXPECT_EQ(seen, std::string(kRegion).replace(expected.find("9.9999999999999995e-07"), 22, "1e-06"));
    const std::string bytes = bytesOf(sab);
    EXPECT_EQ(bytes.substr(0, 15), "ACIS BinaryFile");
    // Release, records, bodies, flags: untagged longs.
    EXPECT_EQ(bytes.substr(15, 16), std::string("\x28\x55\0\0\0\0\0\0\x02\0\0\0\x0c\0\0\0", 16));
    struct Case {
        const char* what;
        std::string bytes;
    };
    auto real = [](double d) {
        std::string s(8, '\0');
        __builtin_memcpy(s.data(), &d, 8);
        return s;
    };
    const Case cases[] = {
        {"the header's strings, blanks kept", std::string("\x07\x10") + "Autodesk AutoCAD"},
        {"a name of parts", std::string("\x0e\x05plane\x0d\x07surface")},
        {"a history as a long", std::string("\x0d\x04loop\x0c\xff\xff\xff\xff\x04\xff\xff\xff\xff", 16)},
        {"a face's sense, sides and containment", std::string("\x0c\x08\0\0\0\x0a\x0a\x0a\x11", 9)},
        {"a bounded interval: true then the bound", "\x0a\x06" + real(-2.5) + "\x0a\x06" + real(12) + "\x0b\x0b"},
        {"a point as a position", "\x0d\x05point\x0c\xff\xff\xff\xff\x04\xff\xff\xff\xff\x0c\xff\xff\xff\xff\x13" +
                                      real(0) + real(0.25) + real(-3) + "\x11"},
        {"a plane's normal as a vector", "\x14" + real(0) + real(0) + real(1) + "\x14" + real(1)},
        {"an edge's parameters as doubles, its convexity a string",
         std::string("\x0c\x0b\0\0\0\x06", 6) + real(0) + std::string("\x0c\x0b\0\0\0\x06", 6) + real(10) +
             std::string("\x0c\x09\0\0\0\x0c\x0d\0\0\0\x0b\x07\x07unknown", 20)},
        {"a vertex's number as a long", std::string("\x0c\x0a\0\0\0\x04\x02\0\0\0\x0c\x0c\0\0\0", 15)},
        {"an attribute's numbers as longs", std::string("\x04\x00\xca\x9a\x3b\x04\xe9\x03\0\0\x11", 11)},
        {"a transform as one literal", std::string("\x12\x3a\0\0\0", 5) + "1 0 0 0 1 0 0 0 1 100 0 0 1 no_rotate no_reflect no_shear "},
        {"the end marker", std::string("\x0e\x03" "End\x0e\x02of\x0e\x03" "ASM\x0d\x04" "data")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_NE(bytes.find(c.bytes), std::string::npos);
    }
    EXPECT_EQ(bytes.substr(bytes.size() - cases[11].bytes.size()), cases[11].bytes);
}

// Text of the oldest layout (the CAD program's files of 2000 and 2004) gains what the newer layout holds:
// the modeler's header record, history and the further reference, an edge's parameters where its
// vertices lie on its line (against the line for an edge reversed on it) and its convexity, a coedge's
// number and a vertex's saying which end of its edge it is; the date the text leaves empty is filled.
// Made back into the oldest layout, it is the text it was.
TEST(DbModelerSab, OldestLayoutGainsTheFieldsOfTheNewerAndBack) {
    const std::string old =
        "400 9 1 0\n"
        "16 Autodesk AutoCAD 20 ASM 223.0.1.1930 OSX 0\n"
        "1 1e-06 1e-10\n"
        "body $-1 $-1 $-1 $-1 #\n"                                      // 0
        "coedge $-1 $1 $1 $-1 $2 reversed $-1 $-1 #\n"                   // 1
        "edge $-1 $3 $4 $1 $6 reversed #\n"                              // 2
        "vertex $-1 $2 $5 #\n"                                           // 3
        "vertex $-1 $2 $7 #\n"                                           // 4
        "point $-1 1 7 0 #\n"                                            // 5
        "straight-curve $-1 1 2 0 0 1 0 I I #\n"                         // 6
        "point $-1 1 12 0 #\n"                                           // 7
        "persubent-acadSolidHistory-attrib $-1 $-1 $-1 $0 1 1 2 3 #\n";  // 8
    const std::string newer =
        "21800 0 2 12\n"
        "16 Autodesk AutoCAD 20 ASM 223.0.1.1930 OSX 24 Thu Jan 01 00:00:00 1970\n"
        "1 1e-06 1e-10\n"
        "asmheader $-1 -1 @12 223.0.1.1930 #\n"
        "body $-1 -1 $-1 $-1 $-1 $-1 #\n"
        "coedge $-1 -1 $-1 $2 $2 $-1 $3 reversed $-1 0 $-1 #\n"
        "edge $-1 -1 $-1 $4 -5 $5 -10 $2 $7 reversed @7 unknown #\n"
        "vertex $-1 -1 $-1 $3 0 $6 #\n"
        "vertex $-1 -1 $-1 $3 1 $8 #\n"
        "point $-1 -1 $-1 1 7 0 #\n"
        "straight-curve $-1 -1 $-1 1 2 0 0 1 0 I I #\n"
        "point $-1 -1 $-1 1 12 0 #\n"
        "persubent-acadSolidHistory-attrib $-1 -1 $-1 $-1 $1 1 1 2 3 #\n";
    EXPECT_EQ(textOf(odDbSabOfSatText(old)), newer);
    EXPECT_EQ(odDbSatTextForRelease(newer, OdDb::vAC15), old);
    EXPECT_EQ(odDbSatTextForRelease(newer, OdDb::vAC14), old);
    // Into the releases between, each without the numbers that came after it, the filled date empty again.
    const std::string head = "16 Autodesk AutoCAD 20 ASM 223.0.1.1930 OSX 0\n1 1e-06 1e-10\n";
    const std::string records = newer.substr(newer.find("asmheader"));
    auto replaced = [](std::string text, const std::vector<std::pair<std::string, std::string>>& changes) {
        for (const auto& [from, to] : changes)
            text.replace(text.find(from), from.size(), to);
        return text;
    };
    const std::pair<std::string, std::string> coedge{"reversed $-1 0 $-1", "reversed $-1 $-1"};
    struct Case {
        OdDb::DwgVersion release;
        std::string text;
    };
    const Case cases[] = {
        {OdDb::vAC18, "20800 10 2 0\n" + head + replaced(records, {coedge, {"$3 0 $6", "$3 $6"}, {"$3 1 $8", "$3 $8"}})},
        {OdDb::vAC21, "21200 10 2 26\n" + head + replaced(records, {coedge})},
        {OdDb::vAC24, "21500 10 2 24\n" + head + replaced(records, {coedge})},
        {OdDb::vAC27, newer},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.release));
        EXPECT_EQ(odDbSatTextForRelease(newer, c.release), c.text);
    }
    // Text of that release or an older one, or with a kind of record we do not know, stays as it is.
    for (OdDb::DwgVersion release : {OdDb::vAC15, OdDb::vAC21, OdDb::vAC32})
        EXPECT_EQ(odDbSatTextForRelease(old, release), old);
    const std::string unknown = "21800 0 2 12\n0\n1 1e-06 1e-10\nwire $-1 -1 $-1 $-1 $-1 #\n";
    EXPECT_EQ(odDbSatTextForRelease(unknown, OdDb::vAC15), unknown);
    // A date of its own stays.
    const std::string dated = "21800 0 2 12\n4 test 0 24 Wed Mar 18 07:23:29 2020\n1 1e-06 1e-10\nbody $-1 -1 $-1 $-1 $-1 $-1 #\n";
    EXPECT_EQ(odDbSatTextForRelease(dated, OdDb::vAC15),
              "400 1 1 0\n4 test 0 24 Wed Mar 18 07:23:29 2020\n1 1e-06 1e-10\nbody $-1 $-1 $-1 $-1 #\n");
    // Of a release between: only the numbers of coedges and vertices were missing.
    const std::string between =
        "21200 1 1 0\n0\n1 1e-06 1e-10\nvertex $-1 -1 $-1 $-1 $-1 #\ncoedge $-1 -1 $-1 $-1 $-1 $-1 $-1 forward $-1 $-1 #\n";
    EXPECT_EQ(textOf(odDbSabOfSatText(between)),
              "21800 0 2 12\n0\n1 1e-06 1e-10\nvertex $-1 -1 $-1 $-1 0 $-1 #\n"
              "coedge $-1 -1 $-1 $-1 $-1 $-1 $-1 forward $-1 0 $-1 #\n");
}

// Text of the first releases (R13's and R14's) goes from 2000 on as release 400: its logical values as
// words (a bound given as 1 and its value), the shell's reference to its wires, the product and units
// lines those releases lack, the history attribute as the later releases name it. R14 keeps it as it is.
TEST(DbModelerSab, FirstReleasesTextBecomesThatOf2000) {
    const std::string first =
        "106 5 1 0\n"
        "body $-1 $1 $-1 $-1 #\n"
        "shell $-1 $-1 $-1 $2 $0 #\n"
        "face $3 $-1 $-1 $1 $-1 $4 1 1 0 #\n"
        "persubent-acadsolidhistory-attrib $-1 $-1 $-1 $2 1 2 1000000000 1001 #\n"
        "plane-surface $-1 0 0 0 0 0 1 1 0 0 1 0 0 1 -2 1 5 #\n"
        "End-of-ACIS-data\n";
    const std::string of2000 =
        "400 5 1 0\n"
        "0 0 0\n"
        "1 9.9999999999999995e-07 1e-10\n"
        "body $-1 $1 $-1 $-1 #\n"
        "shell $-1 $-1 $-1 $2 $-1 $0 #\n"
        "face $3 $-1 $-1 $1 $-1 $4 reversed double out #\n"
        "persubent-acadSolidHistory-attrib $-1 $-1 $-1 $2 1 2 1000000000 1001 #\n"
        "plane-surface $-1 0 0 0 0 0 1 1 0 0 reverse_v I I F -2 F 5 #\n";
    for (OdDb::DwgVersion release : {OdDb::vAC15, OdDb::vAC18, OdDb::vAC24}) {
        SCOPED_TRACE(int(release));
        EXPECT_EQ(odDbSatTextForRelease(first, release), of2000);
    }
    EXPECT_EQ(odDbSatTextForRelease(first, OdDb::vAC14), first);
    // The CAD program's R14 files give some of the logical values as words already.
    std::string mixed = first;
    mixed.replace(mixed.find("1 1 0 #"), 7, "reversed double out #");
    mixed.replace(mixed.find("1 0 0 1 -2 1 5"), 14, "1 I I F -2 1 5");
    EXPECT_EQ(odDbSatTextForRelease(mixed, OdDb::vAC15), of2000);
    // And into SAB by way of it.
    EXPECT_EQ(textOf(odDbSabOfSatText(first)), textOf(odDbSabOfSatText(of2000)));
    EXPECT_NE(textOf(odDbSabOfSatText(first)).find("plane-surface $-1 -1 $-1 0 0 0 0 0 1 1 0 0 reverse_v I I F -2 F 5 #"),
              std::string::npos);
}

TEST(DbModelerSab, TextWeCannotTypeIsRefused) {
    const std::string head = "21800 0 1 0\n4 test 0 0\n1 1e-06 1e-10\n";
    struct Case {
        const char* what;
        std::string text;
    };
    const Case cases[] = {
        {"empty", ""},
        {"no modeler text", "hello world\n"},
        {"no records", head},
        {"a kind of record we do not type", head + "spline-surface $-1 -1 $-1 forward { exactsur nubs 3 3 } I I I I #\n"},
        {"a word not of the kind", head + "face $-1 -1 $-1 $-1 $-1 $-1 $-1 $-1 sideways single #\n"},
        {"a word where a number goes", head + "point $-1 -1 $-1 1 two 3 #\n"},
        {"a position cut short", head + "point $-1 -1 $-1 1 2 #\n"},
        {"more numbers than the kind has", head + "point $-1 -1 $-1 1 2 3 4 #\n"},
        {"a long that is not whole", head + "vertex $-1 -1 $-1 $-1 1.5 $-1 #\n"},
        {"a bound with no value", head + "straight-curve $-1 -1 $-1 0 0 0 1 0 0 F #\n"},
        {"a record not ended", head + "point $-1 -1 $-1 1 2 3\n"},
        {"a string longer than the text", head + "asmheader $-1 -1 @40 223 #\n"},
        {"a reference out of range", head + "body $99999999999 -1 $-1 $-1 $-1 $-1 #\n"},
        // The first releases give logical values as 0 and 1; an old edge on a curve not straight has no
        // parameters we could give.
        {"a logical value of the first releases neither 0 nor 1", "106 1 1 0\nface $-1 $-1 $-1 $-1 $-1 $-1 0 2 #\n"},
        {"a bound of the first releases with no value", "106 1 1 0\nstraight-curve $-1 0 0 0 1 0 0 0 1 #\n"},
        {"an old edge on an ellipse",
         "400 4 1 0\n0\n1 1e-06 1e-10\nedge $-1 $1 $1 $-1 $3 forward #\nvertex $-1 $0 $2 #\npoint $-1 1 0 0 #\n"
         "ellipse-curve $-1 0 0 0 0 0 1 1 0 0 1 I I #\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_TRUE(odDbSabOfSatText(c.text).empty());
    }
}

TEST(DbModelerSab, LogicalValuesHaveTheWordsOfTheirKind) {
    struct Case {
        const char* type;
        unsigned index;
        bool value;
        const char* word;
    };
    const Case cases[] = {
        {"face", 0, true, "reversed"}, {"face", 1, false, "single"}, {"face", 2, true, "in"},
        {"coedge", 0, false, "forward"}, {"edge", 0, true, "reversed"}, {"plane-surface", 0, true, "reverse_v"},
        {"plane-surface", 3, true, "F"}, {"plane-surface", 4, false, "I"}, {"straight-curve", 1, false, "I"},
        {"transform", 2, false, "no_shear"}, {"transform", 0, true, "rotate"},
        // Beyond the kind's values, or of a kind we do not know.
        {"edge", 1, true, "T"}, {"thing", 0, false, "F"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(odDbSatLogicalWord(c.type, c.index, c.value), c.word) << c.type << " " << c.index;
}

}  // namespace
