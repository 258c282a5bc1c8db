/*
 * Checks rectangle arithmetic on half-open rectangles, where right and bottom lie just outside,
 * along with the packing of coordinates, colours and error codes into integers. The cases share
 * two small helpers that build and compare rectangles. Results go through an output argument,
 * while the return value tells whether the result is non-empty.
 */
#include "platform/core/Rect.h"

#include <gtest/gtest.h>

namespace {

RECT R(int l, int t, int r, int b) {
    return RECT{l, t, r, b};
}

bool Same(const RECT& a, const RECT& b) {
    return EqualRect(&a, &b) != FALSE;
}

TEST(Rect, EmptyWhenEdgesMeetOrCross) {
    const struct {
        RECT rc;
        bool empty;
    } cases[] = {
        {R(0, 0, 10, 10), false}, {R(0, 0, 0, 10), true},     {R(0, 0, 10, 0), true},
        {R(5, 5, 4, 9), true},    {R(-3, -3, -2, -2), false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsRectEmpty(&c.rc) != FALSE, c.empty) << c.rc.left << "," << c.rc.top;
    }
    // A null pointer counts as empty.
    EXPECT_TRUE(IsRectEmpty(nullptr));
}

TEST(Rect, RightAndBottomEdgesAreExclusive) {
    const RECT rc = R(0, 0, 10, 20);
    EXPECT_TRUE(PtInRect(&rc, POINT{0, 0}));
    EXPECT_TRUE(PtInRect(&rc, POINT{9, 19}));
    EXPECT_FALSE(PtInRect(&rc, POINT{10, 5}));
    EXPECT_FALSE(PtInRect(&rc, POINT{5, 20}));
    EXPECT_FALSE(PtInRect(&rc, POINT{-1, 5}));
}

TEST(Rect, IntersectGivesOverlapOrEmpty) {
    // Starts with values no expected result has, so a call that leaves the output untouched is
    // noticed.
    RECT out = R(1, 2, 3, 4);
    const RECT a = R(0, 0, 10, 10);
    const RECT b = R(5, -5, 15, 5);
    // Larger of the left and top edges, smaller of the right and bottom: (max(0,5), max(0,-5),
    // min(10,15), min(10,5)) gives (5,0,10,5).
    EXPECT_TRUE(IntersectRect(&out, &a, &b));
    EXPECT_TRUE(Same(out, R(5, 0, 10, 5)));

    // Touching rectangles share no pixel.
    const RECT c = R(10, 0, 20, 10);
    EXPECT_FALSE(IntersectRect(&out, &a, &c));
    EXPECT_TRUE(Same(out, R(0, 0, 0, 0)));
}

TEST(Rect, UnionIgnoresEmptyOperands) {
    RECT out{};
    const RECT a = R(0, 0, 10, 10);
    // Zero width but a height of 100. If it counted, the union would stretch to (0,0,100,200).
    const RECT empty = R(100, 100, 100, 200);
    EXPECT_TRUE(UnionRect(&out, &a, &empty));
    EXPECT_TRUE(Same(out, a));
    const RECT b = R(-5, 5, 3, 30);
    EXPECT_TRUE(UnionRect(&out, &a, &b));
    EXPECT_TRUE(Same(out, R(-5, 0, 10, 30)));
    EXPECT_FALSE(UnionRect(&out, &empty, &empty));
}

TEST(Rect, SubtractOnlyShrinksByWholeSides) {
    const RECT a = R(0, 0, 10, 10);
    // A cut has an effect when it spans the full width or height, because what is left must still
    // be one rectangle.
    const struct {
        RECT cut;
        RECT expected;
        bool nonEmpty;
    } cases[] = {
        {R(-1, -1, 11, 4), R(0, 4, 10, 10), true},   // top band
        {R(-1, 6, 11, 20), R(0, 0, 10, 6), true},    // bottom band
        {R(-1, -1, 3, 11), R(3, 0, 10, 10), true},   // left band
        {R(2, 2, 5, 5), R(0, 0, 10, 10), true},      // hole in the middle: unchanged
        {R(-1, -1, 11, 11), R(0, 0, 0, 0), false},   // covered
        {R(20, 20, 30, 30), R(0, 0, 10, 10), true},  // disjoint
    };
    for (const auto& c : cases) {
        RECT out{};
        EXPECT_EQ(SubtractRect(&out, &a, &c.cut) != FALSE, c.nonEmpty);
        EXPECT_TRUE(Same(out, c.expected))
            << out.left << "," << out.top << "," << out.right << "," << out.bottom;
    }
}

TEST(Rect, OffsetAndInflateMoveEdges) {
    RECT rc = R(0, 0, 10, 10);
    OffsetRect(&rc, 5, -5);
    EXPECT_TRUE(Same(rc, R(5, -5, 15, 5)));
    // Positive values push the edges outwards and negative ones pull them in: left 5-2=3 and right
    // 15+2=17, top -5+1=-4 and bottom 5-1=4.
    InflateRect(&rc, 2, -1);
    EXPECT_TRUE(Same(rc, R(3, -4, 17, 4)));
}

TEST(WinTypes, MousePacketsKeepNegativeCoordinates) {
    // As a 16-bit word, -20 is stored as 65516. The X macro must extend the sign to get -20 back.
    const LPARAM lp = MAKELPARAM(static_cast<WORD>(-20), static_cast<WORD>(300));
    EXPECT_EQ(GET_X_LPARAM(lp), -20);
    EXPECT_EQ(GET_Y_LPARAM(lp), 300);
    EXPECT_EQ(GetRValue(RGB(1, 2, 3)), 1);
    EXPECT_EQ(GetBValue(RGB(1, 2, 3)), 3);
    EXPECT_TRUE(FAILED(HRESULT_FROM_WIN32(5)));
    EXPECT_EQ(HRESULT_FROM_WIN32(5), E_ACCESSDENIED);
}

}  // namespace
