/*
 * Checks clipping of open polylines and closed rings against one fixed box. Polylines are compared
 * point by point, rings by area, so a ring may start at any vertex.
 */
#include "kit/ge/GeClip2d.h"

#include <gtest/gtest.h>

namespace {

const OdGeClipBox2d kBox{0, 0, 10, 10};

// A path that leaves and returns must give separate pieces: "out and back" is cut at x = 10 on y =
// 5 and again on y = 8.
TEST(GeClip2d, PolylinesKeepTheRunsInsideTheBox) {
    struct Case {
        const char* name;
        std::vector<OdGePoint2d> points;
        std::vector<std::vector<OdGePoint2d>> pieces;
    } cases[] = {
        {"inside", {{1, 1}, {5, 5}, {9, 1}}, {{{1, 1}, {5, 5}, {9, 1}}}},
        {"outside", {{-5, -5}, {-1, 20}}, {}},
        {"through", {{-10, 5}, {20, 5}}, {{{0, 5}, {10, 5}}}},
        {"out and back", {{5, 5}, {15, 5}, {15, 8}, {5, 8}}, {{{5, 5}, {10, 5}}, {{10, 8}, {5, 8}}}},
        {"along an edge", {{0, 0}, {10, 0}}, {{{0, 0}, {10, 0}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto got = odgeClipPolyline(c.points, kBox);
        // The size assertions stop the test before the loops could index past the end.
        ASSERT_EQ(c.pieces.size(), got.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            ASSERT_EQ(c.pieces[i].size(), got[i].size());
            for (std::size_t k = 0; k < got[i].size(); ++k)
                EXPECT_TRUE(got[i][k].isEqualTo(c.pieces[i][k])) << i << "/" << k;
        }
    }
}

TEST(GeClip2d, RingsBecomeTheirPartInsideTheBox) {
    // Shoelace formula; the modulo joins the last vertex to the first, and an empty ring gives 0
    // without entering the loop.
    auto area = [](const std::vector<OdGePoint2d>& r) {
        double a = 0;
        for (std::size_t i = 0; i < r.size(); ++i)
            a += r[i].x * r[(i + 1) % r.size()].y - r[(i + 1) % r.size()].x * r[i].y;
        // The absolute value makes the ring's direction irrelevant.
        return std::abs(a) / 2;
    };
    struct Case {
        const char* name;
        std::vector<OdGePoint2d> ring;
        double area;
    } cases[] = {
        {"inside", {{1, 1}, {4, 1}, {4, 4}, {1, 4}}, 9},
        {"half out", {{5, 2}, {15, 2}, {15, 4}, {5, 4}}, 10},
        {"covering the box", {{-5, -5}, {20, -5}, {20, 20}, {-5, 20}}, 100},
        {"outside", {{20, 20}, {30, 20}, {30, 30}}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(c.area, area(odgeClipRing(c.ring, kBox)), 1e-9);
    }
    // Area 0 would also fit a collapsed ring, so emptiness is checked separately.
    EXPECT_TRUE(odgeClipRing({{20, 20}, {30, 20}, {30, 30}}, kBox).empty());
}

}  // namespace
