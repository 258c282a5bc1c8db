// The vertices of a lightweight polyline are kept as bare points until a bulge, a width or an id is set,
// and then stay in step with the points through every insert, append, removal and resize: a random run of
// edits gives at each step what a plain list of whole vertices gives.

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "kit/db/DbPolylineVertices.h"

namespace {

using Vertex = OdDbPolylineVertex;

void expectSame(const std::vector<Vertex>& expected, const OdDbPolylineVertices& got) {
    ASSERT_EQ(expected.size(), got.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(expected[i], got[i]) << "vertex " << i;
        EXPECT_EQ(expected[i].bulge, got.bulge(i)) << "vertex " << i;
    }
    std::size_t i = 0;
    for (const Vertex& v : got)
        EXPECT_EQ(expected[i++], v);
}

TEST(DbPolylineVertices, StraightThinVerticesTakeOnlyTheirPoints) {
    OdDbPolylineVertices v;
    v.reserve(20);
    for (int i = 0; i < 20; ++i)
        v.push_back(Vertex{OdGePoint2d(i, i * 2), 0, 0, 0, 0});
    EXPECT_EQ(v.heapBytes(), 20 * sizeof(OdGePoint2d));
    EXPECT_FALSE(v.anyBulge());
    EXPECT_FALSE(v.anyWidth());

    struct Case {
        const char* what;
        void (*set)(OdDbPolylineVertices&);
        bool bulge, width, id;
    };
    const Case cases[] = {
        {"bulge", [](OdDbPolylineVertices& x) { x.setBulge(7, 0.5); }, true, false, false},
        {"widths", [](OdDbPolylineVertices& x) { x.setWidths(3, 0, 2); }, false, true, false},
        {"id", [](OdDbPolylineVertices& x) { x.setId(19, 4); }, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OdDbPolylineVertices changed = v;
        c.set(changed);
        EXPECT_GT(changed.heapBytes(), v.heapBytes());
        EXPECT_EQ(changed.anyBulge(), c.bulge);
        EXPECT_EQ(changed.anyWidth(), c.width);
        EXPECT_EQ(changed.anyId(), c.id);
        // The copy it came from is untouched.
        EXPECT_FALSE(v.anyBulge() || v.anyWidth() || v.anyId());
    }
    // Zeros set on straight vertices make nothing.
    OdDbPolylineVertices zeros = v;
    zeros.setBulge(1, 0);
    zeros.setWidths(2, 0, 0);
    zeros.setId(3, 0);
    EXPECT_EQ(zeros.heapBytes(), v.heapBytes());
}

TEST(DbPolylineVertices, EditsKeepBulgesWidthsAndIdsWithTheirPoints) {
    std::mt19937 random(59);
    std::uniform_int_distribution<int> pick(0, 99);
    auto someVertex = [&] {
        Vertex v;
        v.point = OdGePoint2d(pick(random), pick(random));
        if (pick(random) < 20)
            v.bulge = pick(random) / 50.0 - 1;
        if (pick(random) < 15) {
            v.startWidth = pick(random) / 10.0;
            v.endWidth = pick(random) / 10.0;
        }
        if (pick(random) < 10)
            v.id = pick(random);
        return v;
    };
    std::vector<Vertex> expected;
    OdDbPolylineVertices got;
    for (int step = 0; step < 2000; ++step) {
        const int op = pick(random);
        const std::size_t at = expected.empty() ? 0 : std::size_t(pick(random)) % expected.size();
        if (op < 30 || expected.empty()) {
            const Vertex v = someVertex();
            const std::size_t where = expected.empty() ? 0 : std::size_t(pick(random)) % (expected.size() + 1);
            expected.insert(expected.begin() + std::ptrdiff_t(where), v);
            got.insert(where, v);
        } else if (op < 40) {
            // A bare point at the end, as readers add them before the bulge or widths that follow.
            const OdGePoint2d p(pick(random), pick(random));
            expected.push_back(Vertex{p});
            got.appendPoint(p);
        } else if (op < 60) {
            expected.erase(expected.begin() + std::ptrdiff_t(at));
            got.erase(at);
        } else if (op < 85) {
            const Vertex v = someVertex();
            expected[at] = v;
            got.set(at, v);
        } else if (op < 95) {
            const std::size_t n = std::size_t(pick(random)) % 40;
            expected.resize(n);
            got.resize(n);
        } else if (op < 97) {
            for (Vertex& v : expected)
                v.startWidth = v.endWidth = 0;
            got.clearWidths();
        } else {
            OdDbPolylineVertices copy = got;
            got = std::move(copy);
        }
        ASSERT_NO_FATAL_FAILURE(expectSame(expected, got)) << "after step " << step << " (operation " << op << ")";
    }
}

}  // namespace
