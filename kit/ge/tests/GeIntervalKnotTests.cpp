/*
 * Checks parameter intervals, including ones open at an end, and the knot vectors of splines. The
 * knot test works on one vector that is read, then reversed, rescaled and extended, so its later
 * expectations depend on the steps before them.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "kit/ge/GeInterval.h"
#include "kit/ge/GeKnotVector.h"

namespace {

TEST(GeInterval, BoundsContainmentAndIntersection) {
    const OdGeInterval closed(3.0, 1.0);  // given in either order
    EXPECT_EQ(closed.lowerBound(), 1.0);
    EXPECT_EQ(closed.length(), 2.0);
    EXPECT_TRUE(closed.contains(1.0 - 1e-13));
    EXPECT_FALSE(closed.contains(0.9));
    EXPECT_EQ(closed.clamp(5.0), 3.0);
    const OdGeInterval ray(false, 2.0);  // from 2 upwards
    EXPECT_TRUE(ray.isBoundedBelow());
    EXPECT_FALSE(ray.isBounded());
    EXPECT_TRUE(std::isinf(ray.length()));
    EXPECT_TRUE(ray.contains(1e9));
    OdGeInterval common;
    ASSERT_TRUE(closed.intersectWith(ray, common));
    EXPECT_TRUE(common.isBounded());
    EXPECT_EQ(common.lowerBound(), 2.0);
    EXPECT_EQ(common.upperBound(), 3.0);
    EXPECT_FALSE(closed.intersectWith(OdGeInterval(4.0, 5.0), common));
    // A default interval has no bounds, so intersecting with it gives the other interval back.
    ASSERT_TRUE(OdGeInterval().intersectWith(ray, common));
    EXPECT_TRUE(common == ray);
    EXPECT_TRUE(OdGeInterval().contains(closed));
    EXPECT_FALSE(closed.contains(ray));
}

TEST(GeKnotVector, MultiplicitiesSpansAndReversal) {
    OdGeKnotVector kv(OdGeDoubleArray{0, 0, 0, 1, 2, 2, 3, 3, 3});
    EXPECT_EQ(kv.multiplicityAt(0), 3);
    EXPECT_EQ(kv.multiplicityAt(2.0), 2);
    EXPECT_EQ(kv.multiplicityAt(2.5), 0);
    // Nine knots have eight gaps, but repeated knots leave five of them with zero length.
    EXPECT_EQ(kv.numIntervals(), 3);
    OdGeDoubleArray distinct;
    OdGeDoubleArray mult;
    kv.getDistinctKnots(distinct, &mult);
    EXPECT_EQ(distinct, (OdGeDoubleArray{0, 1, 2, 3}));
    EXPECT_EQ(mult, (OdGeDoubleArray{3, 1, 2, 3}));
    // The count must be points + degree + 1: 6 + 2 + 1 = 9 fits, while degree 3 would need 10.
    EXPECT_TRUE(kv.isValid(2, 6));
    EXPECT_FALSE(kv.isValid(3, 6));  // wrong count
    // The span holding a parameter; the end belongs to the last non-empty span.
    struct Case {
        double u;
        int span;
    };
    // A span is named by the index of its left knot. At 2.0 the answer is 5, not 4, because knots
    // 4 and 5 are equal and the span between them is empty.
    for (const Case& c :
         {Case{0.0, 2}, Case{0.5, 2}, Case{1.0, 3}, Case{2.0, 5}, Case{2.9, 5}, Case{3.0, 5}}) {
        EXPECT_EQ(kv.findSpan(2, c.u), c.span) << c.u;
    }
    kv.reverse();
    // Reversal maps each knot k to 3 - k, so the double knot moves from 2 to 1.
    EXPECT_EQ(kv.asArray(), (OdGeDoubleArray{0, 0, 0, 1, 1, 2, 3, 3, 3}));
    kv.setRange(10, 16);
    EXPECT_EQ(kv.startParam(), 10.0);
    // Stretching 0..3 to 10..16 doubles the distances, so knot 1 becomes 10 + 2 * 1 = 12.
    EXPECT_EQ(kv[3], 12.0);
    kv.insert(13.0);
    EXPECT_EQ(kv[5], 13.0);
    EXPECT_FALSE(OdGeKnotVector(OdGeDoubleArray{0, 0, 1, 0.5}).isValid(1, 2));  // decreasing
    // Five points of degree 3 need 9 knots: four at each end and one in the middle.
    EXPECT_EQ(OdGeKnotVector::uniformClamped(5, 3).asArray(), (OdGeDoubleArray{0, 0, 0, 0, 0.5, 1, 1, 1, 1}));
}

}  // namespace
