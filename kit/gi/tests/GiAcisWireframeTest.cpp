// Solids and regions shown by the edges of their modeler data: lines and arcs between the vertices,
// from the text as DXF stores it (shifted) and as DWG stores it (bit-coded blocks); damaged text is
// skipped without reading past it.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbRegion.h"
#include "kit/db/ResBuf.h"
#include "kit/gi/GiAcisWireframe.h"
#include "kit/gi/GiVectorizer.h"
#include "kit/gi/tests/GiTestDb.h"

namespace {

// A region of one face: the square (0,0)-(10,10) with its top edge replaced by a half circle bulging up
// from (10,10) to (0,10) about (5,10), moved by (100, 0) through the body's transform. Records are
// numbered from 0 in order; the newer releases' records carry "$-1 -1 $-1" before their own fields.
std::string regionSat() {
    return "21200 12 1 0\n"
           "16 Autodesk AutoCAD 20 ASM 223.0.1.1930 OSX 0\n"
           "1 9.9999999999999995e-07 1e-10\n"
           "body $-1 -1 $-1 $-1 $-1 $1 #\n"                                      // 0
           "transform $-1 -1 1 0 0 0 1 0 0 0 1 100 0 0 1 no_rotate no_reflect no_shear #\n"  // 1
           "point $-1 -1 $-1 0 0 0 #\n"                                          // 2
           "point $-1 -1 $-1 10 0 0 #\n"                                         // 3
           "point $-1 -1 $-1 10 10 0 #\n"                                        // 4
           "point $-1 -1 $-1 0 10 0 #\n"                                         // 5
           "vertex $-1 -1 $-1 $-1 2 $2 #\n"                                      // 6
           "vertex $-1 -1 $-1 $-1 2 $3 #\n"                                      // 7
           "vertex $-1 -1 $-1 $-1 2 $4 #\n"                                      // 8
           "vertex $-1 -1 $-1 $-1 2 $5 #\n"                                      // 9
           "straight-curve $-1 -1 $-1 0 0 0 1 0 0 I I #\n"                       // 10
           "ellipse-curve $-1 -1 $-1 5 10 0 0 0 1 5 0 0 1 I I #\n"               // 11
           "edge $-1 -1 $-1 $6 0 $7 10 $-1 $10 forward @7 unknown #\n"           // 12
           "edge $-1 -1 $-1 $7 0 $8 10 $-1 $10 forward @7 unknown #\n"           // 13
           "edge $-1 -1 $-1 $8 0 $9 3.14 $-1 $11 forward @7 unknown #\n"         // 14
           "edge $-1 -1 $-1 $9 0 $6 10 $-1 $10 forward @7 unknown #\n"           // 15
           "End-of-ACIS-data #\n";
}

// The text as the groups a DXF file stores it in: a group 1 per line, shifted, long lines continued in
// groups 3 (here after 20 characters).
OdResBufPtr dxfGroupsOf(const std::string& sat) {
    OdResBufPtr head = OdResBuf::newRb(100, OdString(L"AcDbModelerGeometry"));
    OdResBuf* tail = odResBufLink(head.get(), OdResBuf::newRb(70, std::int64_t{1}));
    std::size_t at = 0;
    while (at < sat.size()) {
        std::size_t nl = sat.find('\n', at);
        std::string line = sat.substr(at, nl == std::string::npos ? std::string::npos : nl - at);
        at = nl == std::string::npos ? sat.size() : nl + 1;
        std::wstring shifted;
        for (char c : line)
            shifted.push_back(c > 32 ? wchar_t(159 - c) : wchar_t(c));
        tail = odResBufLink(tail, OdResBuf::newRb(1, OdString(shifted.substr(0, 20).c_str())));
        if (shifted.size() > 20)
            tail = odResBufLink(tail, OdResBuf::newRb(3, OdString(shifted.substr(20).c_str())));
    }
    return head;
}

// A region holding the text as read from DXF, drawn.
struct Fixture : GiTestDb {
    OdGiDisplayList draw(const std::string& sat) {
        OdDbRegionPtr region = OdDbRegion::createObject();
        region->setDatabaseDefaults(db.get());
        region->keptData().dxfGroups = dxfGroupsOf(sat);
        return GiTestDb::draw(region.get());
    }
};

bool near(const OdGePoint2d& p, double x, double y) {
    return p.distanceTo(OdGePoint2d(x, y)) < 1e-6;
}

TEST(GiAcisWireframe, DrawsLinesAndArcsBetweenTheEdgesVerticesWhereTheBodyIsPlaced) {
    Fixture f;
    OdGiDisplayList l = f.draw(regionSat());
    ASSERT_EQ(4u, l.prims.size()) << "one primitive per edge";
    int lines = 0;
    for (const auto& p : l.prims) {
        const OdGePoint2d a = l.points[p.first], b = l.points[p.first + p.count - 1];
        if (p.count == 2) {
            ++lines;
            EXPECT_TRUE(near(a, 100, 0) || near(a, 110, 0) || near(a, 110, 10) || near(a, 100, 10));
            continue;
        }
        // The arc from (110,10) over the top to (100,10): every point 5 from (105,10), none below it.
        EXPECT_TRUE(near(a, 110, 10));
        EXPECT_TRUE(near(b, 100, 10));
        for (std::uint32_t i = 0; i < p.count; ++i) {
            EXPECT_NEAR(5, l.points[p.first + i].distanceTo(OdGePoint2d(105, 10)), 1e-6);
            EXPECT_GE(l.points[p.first + i].y, 10 - 1e-9);
        }
    }
    EXPECT_EQ(3, lines);
}

TEST(GiAcisWireframe, ReadsTheTextAsDxfAndDwgStoreIt) {
    const std::string sat = regionSat();
    OdResBufPtr head = dxfGroupsOf(sat);
    EXPECT_EQ(sat.substr(0, sat.size() - 1), odGiSatTextOfGroups(head.get()));

    // DWG: B empty 0, B 0, BS 1 (as RC), then blocks of BL size (as RC) and shifted bytes, then BL 0.
    std::vector<unsigned char> bytes;
    std::uint64_t bits = 0;
    auto put = [&](unsigned value, int count) {
        for (int i = count - 1; i >= 0; --i) {
            if (bits % 8 == 0)
                bytes.push_back(0);
            if ((value >> i) & 1)
                bytes.back() |= std::uint8_t(0x80 >> (bits % 8));
            ++bits;
        }
    };
    put(0, 1);
    put(0, 1);
    put(1, 2);
    put(1, 8);
    for (std::size_t from = 0; from < sat.size(); from += 200) {
        std::string block = sat.substr(from, 200);
        put(1, 2);
        put(unsigned(block.size()), 8);
        for (char c : block)
            put(unsigned(c) > 32 ? 159 - unsigned(c) : unsigned(c), 8);
    }
    put(2, 2);
    EXPECT_EQ(sat, odGiSatTextOfDwgData(bytes.data(), bytes.size(), bits));
    // Every shorter run of bits gives no text or a part of it, never more.
    for (std::uint64_t n = 0; n < bits; n += 7)
        EXPECT_LE(odGiSatTextOfDwgData(bytes.data(), bytes.size(), n).size(), sat.size());
}

TEST(GiAcisWireframe, DamagedTextDrawsWhatItCanTrustAndNeverMore) {
    Fixture f;
    const std::string good = regionSat();
    // Every cut of the text: no crash, at most the four edges.
    for (std::size_t n = 0; n < good.size(); n += 3)
        EXPECT_LE(f.draw(good.substr(0, n)).prims.size(), 4u) << n;
    struct Case {
        const char* what;
        const char* from;
        const char* to;
        std::size_t edges;
    };
    const Case cases[] = {
        {"a vertex beyond the records", "$6 0 $7 10", "$6 0 $999999 10", 3},
        {"a vertex that points at a curve", "$7 0 $8 10", "$7 0 $10 10", 3},
        {"a point without numbers", "point $-1 -1 $-1 10 0 0", "point $-1 -1 $-1 ten 0 0", 2},
        {"an ellipse with no axis", "5 10 0 0 0 1 5 0 0 1", "5 10 0 0 0 1 0 0 0 1", 3},
        {"an ellipse whose normal lies along its axis", "5 10 0 0 0 1 5 0 0 1", "5 10 0 1 0 0 5 0 0 1", 3},
        {"not SAT at all", "21200 12 1 0", "hello", 0},
        // A version no number type holds (found by the fuzzer: the conversion was undefined).
        {"a version beyond any release", "21200 12 1 0", "3.3e76 12 1 0", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string bad = good;
        bad.replace(bad.find(c.from), std::string(c.from).size(), c.to);
        EXPECT_EQ(c.edges, f.draw(bad).prims.size());
    }
}

}  // namespace
